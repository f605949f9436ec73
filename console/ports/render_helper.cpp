#include "console/ports/render_helper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

#include "console/printer_port.h"
#include "console/render_protocol.h"

namespace console {

namespace protocol = render_protocol;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kHelperName = "tagwell-render";
constexpr std::chrono::milliseconds kReapPause{5};

// The signals the program takes for itself: the helper gets their default actions back.
constexpr int kDefaultedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH, SIGXFSZ, SIGQUIT};

bool executable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findRenderHelper(const std::optional<std::string>& setting) {
  if (setting && !setting->empty()) return executable(*setting) ? *setting : "";
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<std::size_t>(n));
  path = path.substr(0, path.rfind('/') + 1) + kHelperName;
  return executable(path) ? path : "";
}

RenderHelper::RenderHelper(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout)
    : timeout_(timeout) {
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
}

void RenderHelper::awaitReady(const std::string& program) {
  Frame first;
  bool timedOut = false;
  if (!readFrame(first, timedOut)) {
    throw std::runtime_error(program + (timedOut ? " did not answer in time" : " ended at start"));
  }
  if (first.kind == protocol::kRefused) {
    const std::size_t tab = first.payload.find('\t');
    throw HelperRefusal(first.payload.substr(0, tab), tab == std::string::npos ? first.payload : first.payload.substr(tab + 1));
  }
  if (first.kind != protocol::kReady) throw std::runtime_error(program + " gave an answer this program does not know");
}

RenderHelper::~RenderHelper() { stop(); }

void RenderHelper::stop() {
  if (socket_ >= 0) std::ignore = ::close(socket_);
  socket_ = -1;
  if (pid_ <= 0) return;
  // Without its input the helper ends at once; one that does not is ended.
  const auto deadline = SteadyClock::now() + timeout_;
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

bool RenderHelper::sendFrame(char kind, std::span<const std::uint8_t> payload) {
  if (gone_) return false;
  unsigned char header[5] = {static_cast<unsigned char>(kind)};
  const auto size = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<unsigned char>(size >> (8 * i));
  for (std::span<const std::uint8_t> part : {std::span<const std::uint8_t>(header, sizeof header), payload}) {
    while (!part.empty()) {
      // MSG_NOSIGNAL: a helper that has gone is an error here, not a SIGPIPE for the program.
      const ssize_t n = ::send(socket_, part.data(), part.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        gone_ = true;
        return false;
      }
      part = part.subspan(static_cast<std::size_t>(n));
    }
  }
  return true;
}

bool RenderHelper::readFrame(Frame& frame, bool& timedOut) {
  timedOut = false;
  if (gone_) return false;
  const auto deadline = SteadyClock::now() + timeout_;
  std::string got;
  std::size_t wanted = 5;
  while (got.size() < wanted) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    pollfd entry{socket_, POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&entry, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      timedOut = true;
      gone_ = true;  // an answer cut off in the middle cannot be followed any more
      return false;
    }
    char buffer[65536];
    const ssize_t n = ::recv(socket_, buffer, std::min(sizeof buffer, wanted - got.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      gone_ = true;
      return false;
    }
    got.append(buffer, static_cast<std::size_t>(n));
    if (got.size() == 5 && wanted == 5) {
      std::uint32_t size = 0;
      for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(got[1 + i])) << (8 * i);
      if (size > protocol::kLongestPayload) {
        gone_ = true;
        return false;
      }
      wanted = 5 + size;
    }
  }
  frame.kind = got[0];
  frame.payload = got.substr(5);
  return true;
}

bool RenderHelper::sendBytes(std::span<const std::uint8_t> bytes) { return sendFrame(protocol::kBytes, bytes); }

RenderHelper::Answer RenderHelper::endJob(bool finishing) {
  Answer answer;
  if (!sendFrame(finishing ? protocol::kFinish : protocol::kJobEnd, {})) {
    answer.status = printer_status::kIoError;
    answer.message = "tagwell-render has ended";
    return answer;
  }
  for (;;) {
    Frame frame;
    bool timedOut = false;
    if (!readFrame(frame, timedOut)) {
      answer.status = timedOut ? printer_status::kTimeOut : printer_status::kIoError;
      answer.message = timedOut ? "tagwell-render did not answer in time" : "tagwell-render has ended";
      return answer;
    }
    if (frame.kind == protocol::kReady) return answer;
    if (frame.kind == protocol::kFailed && !frame.payload.empty()) {
      answer.status = static_cast<std::uint8_t>(frame.payload[0]);
      answer.message = frame.payload.substr(1);
      return answer;
    }
    if (frame.kind == protocol::kDocument) {
      const std::size_t line = frame.payload.find('\n');
      RenderedDocument document;
      if (line != std::string::npos &&
          std::sscanf(frame.payload.c_str(), "%lf %lf", &document.width, &document.height) == 2) {
        document.pdf = frame.payload.substr(line + 1);
        answer.documents.push_back(std::move(document));
        continue;
      }
    }
    gone_ = true;
    answer.status = printer_status::kIoError;
    answer.message = "tagwell-render gave an answer this program does not know";
    return answer;
  }
}

}  // namespace console
