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

#include "console/ports/render_helper.h"
#include "console/printer_port.h"

namespace console {

// Where the drawn documents are printed (a CUPS queue); see cups_pdf_job.h.
class DocumentOutlet {
 public:
  virtual ~DocumentOutlet() = default;
  // Before the first byte of a job: whether the destination takes jobs now.
  virtual bool takesJobs() = 0;
  // Prints one document; 0 or the printer status of the failure.
  virtual std::uint8_t print(const RenderedDocument& document) = 0;
  // What the outlet's waits watch (see PrinterPort::setWaitWatch): they give up when a
  // request to end comes; the port answers it once they have.
  virtual void setWaitWatch(WaitWatch* /*watch*/) {}
};

class PdfPrinterPort final : public PrinterPort {
 public:
  // Without an outlet the helper writes the file itself.
  PdfPrinterPort(std::unique_ptr<RenderHelper> helper, std::unique_ptr<DocumentOutlet> outlet);
  // The program's end: the helper writes out everything, the partial sheet included.
  ~PdfPrinterPort() override;
  PdfPrinterPort(const PdfPrinterPort&) = delete;
  PdfPrinterPort& operator=(const PdfPrinterPort&) = delete;

  // The emulated printer starts in its power-on state; there is nothing to signal.
  void initialise() override {}
  // A failure of the last job end comes first, before any byte; a destination that takes no
  // jobs is a time-out; a helper that has gone is an I/O error.
  PortResult send(std::span<const std::uint8_t> bytes) override;
  bool mayBlock() const override { return outlet_ != nullptr; }
  void endJob() override;
  // The outlet's waits watch it; the helper's answers come within milliseconds and are
  // waited for, so that a request to end never costs a written page. The request is
  // answered once the port's work is done.
  void setWaitWatch(WaitWatch* watch) override;

 private:
  void finishJob(bool finishing);
  void answerAnEnd();

  std::unique_ptr<RenderHelper> helper_;
  std::unique_ptr<DocumentOutlet> outlet_;
  bool inJob_ = false;
  std::uint8_t pendingStatus_ = 0;
};

// The settings of the emulated printer, as read once at start (nothing: not set).
struct EmulatedPrinterSettings {
  std::optional<std::string> stock;
  std::optional<std::string> offset;
  std::optional<std::string> start;
  std::optional<std::string> model;
};

}  // namespace console
