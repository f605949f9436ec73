#include "console/terminal/signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <stdexcept>
#include <tuple>

namespace console {

namespace {

constexpr int kSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kStopIndex = 2;
static_assert(kSignals[kStopIndex] == SIGTSTP);
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// What the handlers reach. A signal handler has no other way to its owner than a variable of
// the file; only lock-free atomics are touched from it.
struct Received {
  std::atomic<std::atomic<bool>*> breakFlag{nullptr};
  std::atomic<int> wakeFd{-1};
  std::atomic<int> toneFd{-1};
  std::atomic<bool> interrupt{false};
  std::atomic<bool> resize{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> resume{false};
  std::atomic<int> terminate{0};
  // Written only by the handler and by takeTerminate; an int, as libcups watches one. An
  // aligned int is written in one step.
  int endFlag = 0;
  std::atomic<int> cutOnEnd{-1};
  // A command's watch: a SIGINT is a request to end like SIGTERM.
  std::atomic<bool> interruptEnds{false};
  struct sigaction previous[kSignalCount];
  struct sigaction previousFatal[kFatalCount];
  struct sigaction previousFileSize;
  // The emergency hand-back, filled before any fatal handler is installed.
  std::atomic<int> emergencyFd{-1};
  termios emergencyModes{};
  char emergencyBytes[256]{};
  std::size_t emergencyLength = 0;
};
Received received;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void onSignal(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGINT:
      if (received.interruptEnds.load()) {
        received.terminate.store(signo);
        received.endFlag = 1;
        if (const int socket = received.cutOnEnd.load(); socket >= 0) std::ignore = ::shutdown(socket, SHUT_RDWR);
        break;
      }
      if (auto* flag = received.breakFlag.load()) flag->store(true);
      received.interrupt.store(true);
      // The Break cuts off a tone still sounding.
      if (const int fd = received.toneFd.load(); fd >= 0) std::ignore = ::ioctl(fd, KDMKTONE, 0);
      break;
    case SIGWINCH:
      received.resize.store(true);
      break;
    case SIGTSTP:
      received.stop.store(true);
      break;
    case SIGCONT:
      received.resume.store(true);
      break;
    default:
      received.terminate.store(signo);
      received.endFlag = 1;
      if (const int socket = received.cutOnEnd.load(); socket >= 0) std::ignore = ::shutdown(socket, SHUT_RDWR);
      break;
  }
  if (const int fd = received.wakeFd.load(); fd >= 0) {
    const char byte = 0;
    // A full pipe already wakes the loop; the byte is not needed then.
    std::ignore = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

extern "C" void onFatalSignal(int signo) {
  if (const int fd = received.emergencyFd.exchange(-1); fd >= 0) {
    std::ignore = ::write(fd, received.emergencyBytes, received.emergencyLength);
    std::ignore = ::tcsetattr(fd, TCSANOW, &received.emergencyModes);
  }
  // Die of the same signal, as the program would have without this handler.
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

}  // namespace

void SignalWatch::installForCommand() {
  static std::atomic<bool> noBreak{false};
  install(noBreak);
  received.interruptEnds.store(true);
  // Only the requests to end stay taken, and they cut a blocking call short (a read of
  // standard input that waits on a terminal), as they would end the command without this.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int signo : kSignals) sigaddset(&action.sa_mask, signo);
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == SIGINT || kSignals[i] == SIGTERM || kSignals[i] == SIGHUP) {
      ::sigaction(kSignals[i], &action, nullptr);
    } else {
      ::sigaction(kSignals[i], &received.previous[i], nullptr);
    }
  }
}

void SignalWatch::install(std::atomic<bool>& breakFlag) {
  if (installed_) return;
  received.interruptEnds.store(false);
  if (received.wakeFd.load() >= 0) throw std::runtime_error("the terminal's signals are already watched");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the signal pipe");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  received.interrupt.store(false);
  received.resize.store(false);
  received.stop.store(false);
  received.resume.store(false);
  received.terminate.store(0);
  received.endFlag = 0;
  received.breakFlag.store(&breakFlag);
  received.wakeFd.store(wakeWrite_);

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int signo : kSignals) sigaddset(&action.sa_mask, signo);
  // Calls elsewhere in the program (file and printer I/O) go on after a signal; the waits of
  // this back end poll, which a signal always cuts short.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &received.previous[i]);

  struct sigaction fatal {};
  fatal.sa_handler = onFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  for (int i = 0; i < kFatalCount; ++i) ::sigaction(kFatalSignals[i], &fatal, &received.previousFatal[i]);
  // A printer file that reaches the file-size limit fails its write (and is reported)
  // instead of killing the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &received.previousFileSize);
  installed_ = true;
}

void SignalWatch::restore() {
  if (!installed_) return;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &received.previous[i], nullptr);
  received.emergencyFd.store(-1);
  for (int i = 0; i < kFatalCount; ++i) ::sigaction(kFatalSignals[i], &received.previousFatal[i], nullptr);
  ::sigaction(SIGXFSZ, &received.previousFileSize, nullptr);
  received.wakeFd.store(-1);
  received.breakFlag.store(nullptr);
  received.toneFd.store(-1);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  wakeRead_ = -1;
  wakeWrite_ = -1;
  installed_ = false;
}

void SignalWatch::drain() {
  char buffer[64];
  while (wakeRead_ >= 0 && ::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

bool SignalWatch::takeInterrupt() { return received.interrupt.exchange(false); }
bool SignalWatch::takeResize() { return received.resize.exchange(false); }
bool SignalWatch::takeStop() { return received.stop.exchange(false); }
bool SignalWatch::takeContinue() { return received.resume.exchange(false); }
int SignalWatch::takeTerminate() {
  received.endFlag = 0;
  return received.terminate.exchange(0);
}

int SignalWatch::terminateSignal() { return received.terminate.load(); }

int* SignalWatch::endFlag() { return &received.endFlag; }

void SignalWatch::cutOnEnd(int socket) { received.cutOnEnd.store(socket); }

bool SignalWatch::jobControlAvailable() const {
  if (!installed_) return false;
  const struct sigaction& before = received.previous[kStopIndex];
  if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) return false;
  return ::getsid(0) != ::getpid();
}

void SignalWatch::stopAsJob() {
  if (!installed_) return;
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &usual, &ours);
  // Delivered before raise returns: the program stops here until continued.
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void SignalWatch::setToneFd(int fd) { received.toneFd.store(fd); }

void SignalWatch::setEmergencyHandBack(int fd, const termios& modes, const std::string& bytes) {
  received.emergencyFd.store(-1);
  received.emergencyModes = modes;
  received.emergencyLength = std::min(bytes.size(), sizeof received.emergencyBytes);
  std::memcpy(received.emergencyBytes, bytes.data(), received.emergencyLength);
  received.emergencyFd.store(fd);
}

}  // namespace console
