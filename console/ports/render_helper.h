#pragma once
// The drawing helper of the pdf: and cups-pdf: ports: tagwell-render run as a process of its
// own (see protocol/frames.h). The label program never loads cairo, FreeType or
// fontconfig itself; only a run with such a port starts the helper, and a helper that fails
// costs a port, never the program.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

#include "console/wait_watch.h"
#include "protocol/frames.h"
#include "protocol/messages.h"

namespace console {

// The helper refused a setting at start: the option it was given as, and why.
class HelperRefusal : public std::runtime_error {
 public:
  HelperRefusal(std::string option, const std::string& message) : std::runtime_error(message), option(std::move(option)) {}
  std::string option;
};

class RenderHelper {
 public:
  // Starts `program` with the arguments and waits for its word that the settings are good,
  // watching `watch` meanwhile (see setWaitWatch): a request to end gives the start up with
  // what the watch's answer throws. Throws HelperRefusal for a refused setting,
  // std::runtime_error when it cannot be started, does not answer within the time-out or is
  // of another build.
  RenderHelper(const std::string& program, const std::vector<std::string>& arguments,
               std::chrono::milliseconds timeout, WaitWatch* watch = nullptr);
  // Closes the helper's input, so that it ends, and waits for it: at most the time-out, or a
  // moment once a request to end has come; then it is killed.
  ~RenderHelper();
  RenderHelper(const RenderHelper&) = delete;
  RenderHelper& operator=(const RenderHelper&) = delete;

  // What the waits on the helper watch besides it (see PrinterPort::setWaitWatch). A request
  // to end that comes during a wait ends every later wait on the helper at once; one that has
  // come already (the watch's end flag is set, or the program is stopping, when a wait starts)
  // leaves the helper a moment (kAnswerGrace) for each answer instead of the time-out. So the program's end is never
  // held up by a helper that has stopped, and a helper that works still confirms its last job.
  void setWaitWatch(WaitWatch* watch) { watch_.inner = watch; }

  // The printer bytes, in order; 0, or the status of the failure: a time-out when the helper
  // takes none for the time-out, an I/O error when it has gone.
  std::uint8_t sendBytes(std::span<const std::uint8_t> bytes);
  // Tells the helper that the next byte starts a label of the print run; the same statuses.
  std::uint8_t sendLabelStart();
  // The printer's margins for the pages from now on; the same statuses.
  std::uint8_t sendMargins(const render_protocol::PrinterMargins& margins);
  // Before the first byte: asks for the stock of the medium and waits for the answer, within
  // the time-out. 0 with the stock's name (empty: none is of the medium's size, the stock
  // stays) and pageWidth and pageHeight those of the stock from now on; or the status of the
  // failure, as for endJob.
  std::uint8_t chooseStock(const render_protocol::MediumOffered& medium, std::string& name);

  struct Answer {
    std::uint8_t status = 0;  // 0, or the printer status of the failure
    std::string message;
    std::vector<render_protocol::Document> documents;  // PDFs drawn for printing
    std::vector<std::string> reports;  // labels whose text was fitted, in words
    // A request to end cut the job off before its end could be sent: what is missing is the
    // request's doing, not a failure to tell.
    bool cutOff = false;
  };
  // Ends the job (or, `finishing`, the whole run) and waits for the helper's answer: that the
  // file is written, or what failed. A helper that does not answer in time is a time-out; one
  // that has gone or breaks the protocol an I/O error; one that did not answer before a
  // request to end gave up the wait (or in the moment it left) a time-out that says so.
  Answer endJob(bool finishing);
  // The stock's page, in points, as the helper gave it at start.
  double pageWidth() const { return pageWidth_; }
  double pageHeight() const { return pageHeight_; }
  // Whether a request to end cut a wait on the helper short, or left it only a moment.
  bool ending() const { return watch_.ending || hurried_; }

 private:
  // The watch of the waits on the helper: it notes a request to end before handing it on,
  // and gives the wait up (throws GaveUp) once one has come.
  struct GaveUp {};
  class Watch final : public WaitWatch {
   public:
    int wakeFd() const override { return inner != nullptr ? inner->wakeFd() : -1; }
    void answer() override;
    int* endFlag() override { return inner != nullptr ? inner->endFlag() : &none_; }
    void cutOnEnd(int socket) override {
      if (inner != nullptr) inner->cutOnEnd(socket);
    }
    // Whether a request to end has come already, before the wait starts.
    bool endAsked() const { return inner != nullptr && (*inner->endFlag() != 0 || inner->stopping()); }
    WaitWatch* inner = nullptr;
    bool ending = false;
    bool answering = false;  // the inner watch answers something that came

   private:
    int none_ = 0;
  };

  void awaitReady(const std::string& program);
  void stop();
  void abandon();
  std::uint8_t sendFrame(char kind, std::span<const std::uint8_t> payload);
  std::uint8_t writeOut(std::span<const std::uint8_t> bytes);
  // The next frame within the time-out: 0, or the status of the failure (a time-out, or an
  // I/O error for a helper that has gone or a broken frame).
  std::uint8_t readFrame(render_protocol::Frame& frame);
  // How long a wait on the helper may last: the time-out, or the moment left after a request
  // to end.
  std::chrono::milliseconds waitLimit();

  int socket_ = -1;
  pid_t pid_ = -1;
  double pageWidth_ = 0;
  double pageHeight_ = 0;
  std::chrono::milliseconds timeout_;
  bool gone_ = false;
  bool hurried_ = false;   // a wait began after a request to end
  bool awaiting_ = false;  // a job's end was sent and its answer has not come
  Watch watch_;
  render_protocol::FrameReader reader_;
};

// The helper to run: the setting (TAGWELL_RENDER) when given, otherwise tagwell-render beside
// the running program. Empty when there is none that can be run.
std::string findRenderHelper(const std::optional<std::string>& setting);

}  // namespace console
