#include "console/ports/render_helper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "console/ports/port_write.h"
#include "console/printer_port.h"
#include "protocol/frames.h"
#include "protocol/messages.h"

namespace console {

namespace protocol = render_protocol;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kHelperName = "tagwell-render";
constexpr std::chrono::milliseconds kReapPause{5};
// How long the helper is given to end once a request to end the program has come; then it is
// killed. Well below what a user or a service manager would take for a hang.
constexpr std::chrono::milliseconds kEndGrace{20};
// How long the helper is given for each answer once a request to end has come: a helper that
// works confirms the last job in that time (its pages are drawn as they come, the job's end
// only puts the file in place); with kEndGrace the program still ends well within 100 ms.
constexpr std::chrono::milliseconds kAnswerGrace{50};

// MSG_NOSIGNAL: a helper that has gone is an error here, not a SIGPIPE for the program.
ssize_t sendNoSignal(int fd, const void* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); }

// The signals the program takes for itself: the helper gets their default actions back.
constexpr int kDefaultedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH, SIGXFSZ, SIGQUIT};

bool executable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findRenderHelper(const std::optional<std::string>& setting) {
  // A setting that cannot be run gives an empty result, with no fall back to the neighbouring
  // program; an empty setting counts as none.
  if (setting && !setting->empty()) return executable(*setting) ? *setting : "";
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  // readlink writes no terminating null, so the length has to come from its result.
  std::string path(self, static_cast<std::size_t>(n));
  // Keeps the slash: /opt/a/prog becomes /opt/a/tagwell-render.
  path = path.substr(0, path.rfind('/') + 1) + kHelperName;
  return executable(path) ? path : "";
}

RenderHelper::RenderHelper(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout, WaitWatch* watch)
    : timeout_(timeout) {
  watch_.inner = watch;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error(std::string("cannot make a socket for tagwell-render: ") + std::strerror(errno));
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&files, ends[1], STDOUT_FILENO);
  // Nothing of the helper's may reach the terminal, which holds the program's screen.
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that the Break key and a stop at the terminal reach the program
  // only; the program ends the helper itself.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaulted;
  sigemptyset(&defaulted);
  for (const int signo : kDefaultedSignals) sigaddset(&defaulted, signo);
  posix_spawnattr_setsigdefault(&attributes, &defaulted);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = ::posix_spawn(&pid_, program.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  std::ignore = ::close(ends[1]);
  socket_ = ends[0];
  // Only the program's end waits without blocking: the helper's end keeps the plain reads
  // and writes it shares with its standard input and output.
  std::ignore = ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }
  try {
    awaitReady(program);
  } catch (...) {
    stop();
    throw;
  }
  watch_.inner = nullptr;
}

void RenderHelper::Watch::answer() {
  if (inner == nullptr) return;
  if (*inner->endFlag() != 0) ending = true;
  // What ends the program from here (a request to end, the Break) may end the jobs of every
  // printer on its way: this helper, in the middle of a frame, is not spoken to then.
  answering = true;
  try {
    inner->answer();
  } catch (...) {
    answering = false;
    ending = true;
    throw;
  }
  answering = false;
  if (ending) throw GaveUp{};
}

void RenderHelper::awaitReady(const std::string& program) {
  render_protocol::Frame first;
  if (const std::uint8_t status = readFrame(first); status != 0) {
    throw std::runtime_error(program + (status == printer_status::kTimeOut ? " did not answer in time"
                                        : reader_.broken()                  ? " gave an answer this program does not know"
                                                                            : " ended at start"));
  }
  if (first.kind == protocol::kRefused) {
    protocol::Refusal refusal = protocol::readRefusal(first.payload);
    throw HelperRefusal(std::move(refusal.option), refusal.message);
  }
  if (first.kind != protocol::kReady) throw std::runtime_error(program + " gave an answer this program does not know");
  const protocol::Greeting greeting = protocol::readGreeting(first.payload);
  const std::string& version = greeting.version;
  if (version != protocol::kVersion) {
    throw std::runtime_error(program + " is of another build of TAGWELL (it speaks " +
                             (version.empty() ? std::string("an older protocol") : "\"" + version + "\"") +
                             ", this program \"" + std::string(protocol::kVersion) +
                             "\"); install the two together, or set TAGWELL_RENDER to the one of this build");
  }
  if (!greeting.page) throw std::runtime_error(program + " gave an answer this program does not know");
  pageWidth_ = greeting.page->width;
  pageHeight_ = greeting.page->height;
}

RenderHelper::~RenderHelper() { stop(); }

void RenderHelper::stop() {
  if (socket_ >= 0) std::ignore = ::close(socket_);
  socket_ = -1;
  if (pid_ <= 0) return;
  // Without its input the helper ends at once; one that does not (stopped, or hung) is ended.
  const auto deadline = SteadyClock::now() + (ending() ? std::min(kEndGrace, timeout_) : timeout_);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (SteadyClock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      std::ignore = ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kReapPause);
  }
  pid_ = -1;
}

// A helper that let the time-out pass is of no more use: it is ended now, so that the
// program's end does not wait the time-out for it once more.
void RenderHelper::abandon() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

std::chrono::milliseconds RenderHelper::waitLimit() {
  if (watch_.endAsked()) hurried_ = true;
  return hurried_ ? std::min(kAnswerGrace, timeout_) : timeout_;
}

std::uint8_t RenderHelper::writeOut(std::span<const std::uint8_t> bytes) {
  const TimedWrite written = writeWithin(socket_, bytes, waitLimit(), sendNoSignal, &watch_);
  const std::uint8_t status = statusForError(written.error, Channel::kHelper);
  if (status == 0) return 0;
  // A frame cut off in the middle cannot be followed by another.
  gone_ = true;
  if ((status & printer_status::kTimeOut) != 0) abandon();
  return status;
}

std::uint8_t RenderHelper::sendFrame(char kind, std::span<const std::uint8_t> payload) {
  if (gone_ || watch_.ending || watch_.answering) return printer_status::kIoError;
  try {
    const std::string head = protocol::header(kind, static_cast<std::uint32_t>(payload.size()));
    if (const std::uint8_t status = writeOut({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()})) {
      return status;
    }
    return writeOut(payload);
  } catch (const GaveUp&) {
    gone_ = true;
    return printer_status::kIoError;
  } catch (...) {
    // The wait was ended from outside (the program ends): what is half sent is lost.
    gone_ = true;
    throw;
  }
}

std::uint8_t RenderHelper::readFrame(render_protocol::Frame& frame) {
  if (gone_ || watch_.ending || watch_.answering) return printer_status::kIoError;
  try {
    // The time-out bounds each wait for more of the answer, as it does each byte sent.
    for (;;) {
      if (std::optional<render_protocol::Frame> got = reader_.next()) {
        frame = std::move(*got);
        return 0;
      }
      if (reader_.broken()) break;
      if (!waitReady(socket_, POLLIN, SteadyClock::now() + waitLimit(), &watch_)) {
        // An answer cut off in the middle, or one still to come, cannot be followed any more.
        gone_ = true;
        abandon();
        return printer_status::kTimeOut;
      }
      char buffer[65536];
      const ssize_t n = ::recv(socket_, buffer, std::min(sizeof buffer, reader_.wanted()), 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) break;
      reader_.take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  } catch (const GaveUp&) {
  } catch (...) {
    gone_ = true;
    throw;
  }
  gone_ = true;
  return printer_status::kIoError;
}

std::uint8_t RenderHelper::sendBytes(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t part = std::min<std::size_t>(bytes.size(), protocol::kLongestBytes);
    if (const std::uint8_t status = sendFrame(protocol::kBytes, bytes.first(part))) return status;
    bytes = bytes.subspan(part);
  }
  return 0;
}

std::uint8_t RenderHelper::sendLabelStart() { return sendFrame(protocol::kLabelStart, {}); }

namespace {

std::span<const std::uint8_t> payloadOf(const std::string& frame) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size())
      .subspan(protocol::kHeaderSize);
}

}  // namespace

std::uint8_t RenderHelper::sendMargins(const render_protocol::PrinterMargins& margins) {
  return sendFrame(protocol::kMargins, payloadOf(protocol::marginsFrame(margins)));
}

std::uint8_t RenderHelper::chooseStock(const render_protocol::MediumOffered& medium, std::string& name) {
  if (const std::uint8_t status = sendFrame(protocol::kStockFor, payloadOf(protocol::stockForFrame(medium)))) {
    return status;
  }
  render_protocol::Frame frame;
  if (const std::uint8_t status = readFrame(frame)) return status;
  const std::optional<protocol::StockTaken> taken =
      frame.kind == protocol::kStock ? protocol::readStock(frame.payload) : std::nullopt;
  if (!taken) {
    gone_ = true;
    return printer_status::kIoError;
  }
  pageWidth_ = taken->page.width;
  pageHeight_ = taken->page.height;
  name = taken->name;
  return 0;
}

RenderHelper::Answer RenderHelper::endJob(bool finishing) {
  Answer answer;
  const auto failed = [&](std::uint8_t status) {
    answer.status = status;
    answer.message = status == printer_status::kTimeOut ? "tagwell-render did not answer in time"
                     : reader_.broken()                  ? "tagwell-render gave an answer this program does not know"
                                                         : "tagwell-render has ended";
    return answer;
  };
  // An end sent that a request to end left the helper no time, or a moment only, to confirm.
  const bool earlierEnd = awaiting_;
  const auto unconfirmed = [&] {
    answer.status = printer_status::kTimeOut;
    answer.message = std::string("the program was asked to end before tagwell-render confirmed ") +
                     (finishing && !earlierEnd ? "the end of its work" : "the print job");
    return answer;
  };
  const bool goneBefore = gone_;
  if (const std::uint8_t status = sendFrame(finishing ? protocol::kFinish : protocol::kJobEnd, {})) {
    if (earlierEnd && ending()) return unconfirmed();
    // A request to end cut the job's bytes off: what is missing is its doing.
    answer.cutOff = watch_.ending || watch_.answering;
    // Or it left a moment only, in which the helper took not even the end.
    if (!answer.cutOff && !goneBefore && ending()) return unconfirmed();
    return failed(status);
  }
  awaiting_ = true;
  for (;;) {
    render_protocol::Frame frame;
    if (const std::uint8_t status = readFrame(frame)) {
      if (!goneBefore && ending()) return unconfirmed();
      // The helper's failure is the answer, told now.
      awaiting_ = false;
      return failed(status);
    }
    if (protocol::isJobDone(frame)) {
      awaiting_ = false;
      return answer;
    }
    if (frame.kind == protocol::kReport) {
      answer.reports.push_back(protocol::readReport(frame.payload));
      continue;
    }
    if (frame.kind == protocol::kDocument) {
      if (std::optional<protocol::Document> document = protocol::readDocument(std::move(frame.payload))) {
        answer.documents.push_back(std::move(*document));
        continue;
      }
    }
    // The end is answered, by a failure or by something this program does not know.
    awaiting_ = false;
    if (frame.kind == protocol::kFailed) {
      if (std::optional<protocol::Failure> failure = protocol::readFailure(frame.payload)) {
        // A failure that names no status is still a failure.
        answer.status = failure->status != 0 ? failure->status : printer_status::kIoError;
        answer.message = std::move(failure->message);
        return answer;
      }
    }
    gone_ = true;
    answer.status = printer_status::kIoError;
    answer.message = "tagwell-render gave an answer this program does not know";
    return answer;
  }
}

}  // namespace console
