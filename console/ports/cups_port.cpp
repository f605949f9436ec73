#include "console/ports/cups_port.h"

#include <cups/cups.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <ctime>
#include <optional>

#include "console/code_page.h"
#include "console/ports/sigpipe_held.h"

namespace console {

namespace {

constexpr const char* kDefaultJobTitle = "TAGWELL";
// IPP's longest name, in bytes.
constexpr std::size_t kLongestJobTitle = 255;
// How often libcups asks whether to go on waiting while nothing happens: a request to end
// is taken within this.
constexpr double kWaitSliceSeconds = 0.05;

// A title in the PC character set as IPP wants it: UTF-8, each code as the glyph the screen
// shows for it (so a control byte is a picture, never a control), cut at a whole character.
std::string jobTitleFrom(const std::string& title) {
  std::string utf8;
  for (const char c : title) {
    std::string glyph;
    appendUtf8(glyph, toUnicode(static_cast<std::uint8_t>(c)));
    if (utf8.size() + glyph.size() > kLongestJobTitle) break;
    utf8 += glyph;
  }
  return utf8;
}

// The default destination as libcups finds it (LPDEST, PRINTER, the user's lpoptions, the
// server's default), without the instance part of a name such as "label/narrow"; nothing
// when there is none.
std::optional<std::string> defaultQueue(const CupsLibrary& cups, http_t* http) {
  const char* found = cups.cupsGetDefault2(http);
  if (found == nullptr || *found == '\0') return std::nullopt;
  const std::string name = found;
  return name.substr(0, name.find('/'));
}

// While it lives, the job's connection is shut down the moment a request to end comes: some
// waits inside libcups (the one for the server's "100 Continue") look at nothing else.
class CutOnEnd {
 public:
  CutOnEnd(const CupsLibrary& cups, WaitWatch* watch, http_t* http) : watch_(watch) {
    if (watch_ != nullptr) watch_->cutOnEnd(cups.httpGetFd(http));
  }
  ~CutOnEnd() {
    if (watch_ != nullptr) watch_->cutOnEnd(-1);
  }
  CutOnEnd(const CutOnEnd&) = delete;
  CutOnEnd& operator=(const CutOnEnd&) = delete;
  // Whether the request came before the connection could be cut.
  bool endAlreadyRequested() const { return watch_ != nullptr && *watch_->endFlag() != 0; }

 private:
  WaitWatch* watch_;
};

}  // namespace

// An open job: its own connection, over which the one document of the job is being sent.
struct CupsPrinterPort::Job {
  Job(const CupsLibrary& library, http_t* connection) : cups(library), http(connection) {}
  ~Job() { cups.httpClose(http); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  const CupsLibrary& cups;
  http_t* http;
  std::string queue;  // the destination's name as the server gives it
  int id = 0;
};

CupsPrinterPort::CupsPrinterPort(const CupsLibrary& cups, std::string queue, std::chrono::milliseconds timeout)
    : cups_(cups), queue_(std::move(queue)), title_(kDefaultJobTitle), timeout_(timeout) {}

CupsPrinterPort::~CupsPrinterPort() {
  // Nothing may end the program from here.
  watch_ = nullptr;
  endJob();
}

void CupsPrinterPort::startWaiting() { waitsEnd_ = std::chrono::steady_clock::now() + timeout_; }

int CupsPrinterPort::goOnWaiting(http_t* /*http*/, void* port) {
  const auto* self = static_cast<const CupsPrinterPort*>(port);
  if (self->watch_ != nullptr && *self->watch_->endFlag() != 0) return 0;
  return std::chrono::steady_clock::now() < self->waitsEnd_ ? 1 : 0;
}

void CupsPrinterPort::answerAnEnd() {
  if (watch_ != nullptr && *watch_->endFlag() != 0) watch_->answer();
}

std::string CupsPrinterPort::openJob() {
  const CupsLibrary& cups = cups_;
  const SigpipeHeld held;
  const int msec = static_cast<int>(std::clamp<long long>(timeout_.count(), 1, INT_MAX));
  // Connecting first tells a server that cannot be reached within the time-out from the
  // rest, and gives every later request of the job the same time-out. The connecting gives
  // up at once when the end flag is set, which the signal handler does.
  int* const cancel = watch_ != nullptr ? watch_->endFlag() : nullptr;
  http_t* http =
      cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1, msec, cancel);
  if (http == nullptr) {
    return "the CUPS server " + std::string(cups.cupsServer()) + " cannot be reached: " + lastCupsError(cups);
  }
  auto job = std::make_unique<Job>(cups, http);
  startWaiting();
  cups.httpSetTimeout(http, kWaitSliceSeconds, goOnWaiting, this);
  const CutOnEnd cut(cups, watch_, http);
  if (cut.endAlreadyRequested()) return "stopped";

  if (queue_.empty()) {
    const std::optional<std::string> name = defaultQueue(cups, http);
    if (!name) return "there is no default CUPS destination";
    job->queue = *name;
  } else {
    job->queue = queue_;
  }
  if (std::string why = whyQueueDoesNotPrint(cups, http, job->queue); !why.empty()) return why;

  job->id = cups.cupsCreateJob(http, job->queue.c_str(), title_.c_str(), 0, nullptr);
  if (job->id == 0) return "the CUPS queue " + job->queue + " did not take the job: " + lastCupsError(cups);
  if (cups.cupsStartDocument(http, job->queue.c_str(), job->id, title_.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // A job with no document would wait on the server for ever.
    const std::string why =
        "the CUPS queue " + job->queue + " did not take the job's bytes: " + lastCupsError(cups);
    cups.cupsCancelJob2(http, job->queue.c_str(), job->id, 0);
    return why;
  }
  job_ = std::move(job);
  return {};
}

void CupsPrinterPort::dropJob() {
  const SigpipeHeld held;
  job_.reset();
}

PortResult CupsPrinterPort::send(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (closeFailed_) {
    closeFailed_ = false;
    cause_ = "CUPS reported the last job as failed";
    return {0, printer_status::kIoError};
  }
  if (!job_) {
    if (std::string why = openJob(); !why.empty()) {
      answerAnEnd();
      cause_ = std::move(why);
      return {0, printer_status::kTimeOut};
    }
  }
  startWaiting();
  const CupsLibrary& cups = cups_;
  const SigpipeHeld held;
  const CutOnEnd cut(cups, watch_, job_->http);
  // Flushed at once, so that the bytes reach the queue as they are sent and a server that
  // has gone shows at the operation that met it.
  const http_status_t status =
      cups.cupsWriteRequestData(job_->http, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (status != HTTP_STATUS_CONTINUE || cups.httpFlushWrite(job_->http) < 0) {
    // The server has broken the job off: what it had of it is not printed, so no byte of
    // this send counts as taken.
    std::string why = "the CUPS server broke the job off: " + lastCupsError(cups);
    dropJob();
    answerAnEnd();
    cause_ = std::move(why);
    return {0, printer_status::kIoError};
  }
  return {bytes.size(), 0};
}

void CupsPrinterPort::endJob() {
  if (!job_) return;
  startWaiting();
  {
    const CupsLibrary& cups = cups_;
    const SigpipeHeld held;
    const CutOnEnd cut(cups, watch_, job_->http);
    // What cupsFinishDocument does, but with the answer looked at: it reports success when
    // the server has gone without one.
    const std::string resource = "/printers/" + job_->queue;
    ipp_t* response = cups.cupsGetResponse(job_->http, resource.c_str());
    if (response == nullptr || cups.ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) closeFailed_ = true;
    cups.ippDelete(response);
  }
  dropJob();
  answerAnEnd();
}

void CupsPrinterPort::nameJobs(const std::string& title) {
  const std::string utf8 = jobTitleFrom(title);
  title_ = utf8.empty() ? kDefaultJobTitle : utf8;
}

}  // namespace console
