#pragma once
// The emulated printer as a printer port: the bytes go to the drawing helper, which keeps the
// printer's state for the whole run. pdf:PATH keeps PATH a PDF of everything printed since the
// program started, rewritten at each job end; cups-pdf:QUEUE prints the finished pages as PDF
// jobs on a CUPS queue.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/ports/render_helper.h"
#include "console/printer_port.h"

namespace console {

// Where the drawn documents are printed (a CUPS queue); see cups_pdf_job.h.
class DocumentOutlet {
 public:
  virtual ~DocumentOutlet() = default;
  // Before the first byte of a job: 0 when the destination takes jobs of pages of that size
  // (in points) now; otherwise the status of why not.
  virtual std::uint8_t takesJobs(double width, double height) = 0;
  // Prints one document; 0 or the printer status of the failure.
  virtual std::uint8_t print(const render_protocol::Document& document) = 0;
  // What the outlet's waits watch (see PrinterPort::setWaitWatch): they give up when a
  // request to end comes; the port answers it once they have.
  virtual void setWaitWatch(WaitWatch* /*watch*/) {}
  // Why the last takesJobs or print failed, in words, once; empty when the outlet cannot say.
  virtual std::string takeFailureCause() { return {}; }
  // The printer's margins on the page of the last takesJobs that took it, in points, with
  // whose they are; nothing when the destination gives none.
  virtual std::optional<render_protocol::PrinterMargins> margins() const { return std::nullopt; }
  // The label medium the destination has loaded, or else takes by default (nothing when that
  // is a standard sheet of paper, which is no label stock): 0, or the status of why it cannot
  // say (the cause kept as for takesJobs).
  virtual std::uint8_t loadedMedium(std::optional<render_protocol::MediumOffered>& medium) {
    medium.reset();
    return 0;
  }
};

// What a port with an outlet asks it at a job's start: the stock of its medium (before the
// first byte of the run) when no stock was set, and its printer's margins when none were set.
struct OutletQuestions {
  bool stock = false;
  bool margins = false;
};

class PdfPrinterPort final : public PrinterPort {
 public:
  // Without an outlet the helper writes the file itself.
  PdfPrinterPort(std::unique_ptr<RenderHelper> helper, std::unique_ptr<DocumentOutlet> outlet,
                 OutletQuestions questions = {});
  // The program's end when finish() was not called: the helper writes out everything, the
  // partial sheet included.
  ~PdfPrinterPort() override;
  PdfPrinterPort(const PdfPrinterPort&) = delete;
  PdfPrinterPort& operator=(const PdfPrinterPort&) = delete;

  // The emulated printer starts in its power-on state; there is nothing to signal.
  void initialise() override {}
  // A failure of the last job end comes first, before any byte; a destination that takes no
  // jobs is a time-out; a helper that takes no bytes for the time-out is a time-out too, and
  // one that has gone an I/O error.
  PortResult send(std::span<const std::uint8_t> bytes) override;
  bool mayBlock() const override { return outlet_ != nullptr; }
  // The mark goes to the helper just before the next byte, which starts the label.
  void startLabel() override { labelMarked_ = true; }
  // Waits for the helper's word that the job's pages are written (or printed), within the
  // time-out; what failed is kept for takeJobFailure and, until it is taken, for the next send.
  void endJob() override;
  JobFailure takeJobFailure() override;
  JobFailure finish() override;
  std::vector<std::string> takeReports() override { return std::exchange(reports_, {}); }
  std::string takeFailureCause() override { return std::exchange(cause_, std::string()); }
  // The outlet's waits watch it, and so do the waits on the helper: a request to end ends
  // them (and every later one) at once, and one that came before a wait leaves the helper a
  // moment for each answer (see RenderHelper::setWaitWatch). A job's end sent that the helper
  // did not confirm then is the job's failure, told as any other; a job the request cut off
  // before its end was sent is not. The request is answered once the port's work is done.
  void setWaitWatch(WaitWatch* watch) override;

 private:
  void finishJob(bool finishing);
  void answerAnEnd();
  // At a job's first byte: the outlet takes jobs of the stock's page, the stock and margins
  // asked for are the helper's. 0, or the status of the failure with its cause kept.
  std::uint8_t prepareJob();
  std::uint8_t takeStockOfMedium();
  std::uint8_t takeMargins();

  std::unique_ptr<RenderHelper> helper_;
  std::unique_ptr<DocumentOutlet> outlet_;
  bool inJob_ = false;
  bool labelMarked_ = false;
  bool finished_ = false;
  JobFailure failure_;  // of the last job end, until it is taken
  std::string cause_;   // of the last failed send, until it is taken
  std::vector<std::string> reports_;
  bool failureSeen_ = false;  // reported at a send: takeJobFailure no longer gives it
  OutletQuestions questions_;
  bool stockTaken_ = false;  // the helper was given the stock of the outlet's medium
  std::string unmatchedMedium_;  // the outlet's medium, when no stock is of its size
  std::optional<render_protocol::Margins> marginsSent_;
};

// The settings of the emulated printer, as read once at start (nothing: not set).
struct EmulatedPrinterSettings {
  std::optional<std::string> stock;
  std::optional<std::string> offset;
  std::optional<std::string> start;
  std::optional<std::string> model;
};

}  // namespace console
