#include "console/ports/socket_port.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

#include "console/ports/port_write.h"

namespace console {

namespace {

using SteadyClock = std::chrono::steady_clock;

// MSG_NOSIGNAL: a connection the printer has closed must give an error, not end the program
// with SIGPIPE and leave the terminal as it was set for the screen.
ssize_t sendNoSignal(int fd, const void* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); }

// Connects a non-blocking socket to one address; 0 or the errno of the failure. What the
// watch brings is answered while the connection is under way.
int connectOne(int fd, const addrinfo& address, SteadyClock::time_point deadline, WaitWatch* watch) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  if (!waitReady(fd, POLLOUT, deadline, watch)) return ETIMEDOUT;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// Closes a socket whose connection was not kept, also when an answer to the watch ends the
// program in the middle.
struct SocketCloser {
  void operator()(const int* fd) const { std::ignore = ::close(*fd); }
};

}  // namespace

SocketPrinterPort::SocketPrinterPort(std::string host, std::string port, std::chrono::milliseconds timeout)
    : host_(std::move(host)), port_(std::move(port)), timeout_(timeout) {}

SocketPrinterPort::~SocketPrinterPort() { disconnect(); }

void SocketPrinterPort::disconnect() {
  if (fd_ >= 0) std::ignore = ::close(fd_);
  fd_ = -1;
}

bool SocketPrinterPort::connectWithin() {
  const auto deadline = SteadyClock::now() + timeout_;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found) != 0) return false;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  for (const addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    std::unique_ptr<int, SocketCloser> closing(&fd);
    if (connectOne(fd, *a, deadline, watch_) == 0) {
      closing.release();
      fd_ = fd;
    }
  }
  return fd_ >= 0;
}

bool SocketPrinterPort::peerHasClosed() {
  char dropped[512];
  for (;;) {
    const ssize_t n = ::recv(fd_, dropped, sizeof dropped, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

PortResult SocketPrinterPort::send(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (fd_ < 0 && !connectWithin()) return {0, printer_status::kTimeOut};
  if (peerHasClosed()) {
    disconnect();
    return {0, printer_status::kIoError};
  }
  const TimedWrite written = writeWithin(fd_, bytes, timeout_, sendNoSignal, watch_);
  if (written.error == 0) return {written.written, 0};
  disconnect();
  return {written.written, statusForError(written.error, Channel::kNetwork)};
}

}  // namespace console
