#pragma once
// Helpers shared by the printer port tests: a made-up environment for the port settings, a
// printer on the loopback network, the error number an action raises, and the bytes that
// reached a file.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "console/ports/port_settings.h"
#include "console/wait_watch.h"
#include "tests/support/raised_error.h"

namespace printer_testing {

// What answering a request to end does in these tests instead of ending the program.
struct Ended {};

// A request to end from outside, brought as the terminal brings SIGTERM: a signal handler (of
// a timer's SIGALRM here) sets the end flag and wakes the waits through a pipe. Answering it
// throws Ended and notes how long after the signal that was.
class OutsideStop final : public console::WaitWatch {
 public:
  OutsideStop() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2");
    current_ = this;
    struct sigaction action {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGALRM, &action, &previous_);
  }
  ~OutsideStop() override {
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous_, nullptr);
    current_ = nullptr;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  OutsideStop(const OutsideStop&) = delete;
  OutsideStop& operator=(const OutsideStop&) = delete;

  // The request comes once `delay` has passed.
  void requestAfter(std::chrono::milliseconds delay) {
    itimerval once{};
    once.it_value.tv_sec = static_cast<time_t>(delay.count() / 1000);
    once.it_value.tv_usec = static_cast<suseconds_t>(delay.count() % 1000 * 1000);
    ::setitimer(ITIMER_REAL, &once, nullptr);
  }
  // From the signal to its answer.
  std::chrono::steady_clock::duration answeredAfter() const { return answeredAt_ - requestedAt_; }
  int answers() const { return answers_; }

  int wakeFd() const override { return fds_[0]; }
  void answer() override {
    char drained[64];
    while (::read(fds_[0], drained, sizeof drained) > 0) {
    }
    if (flag_ == 0) return;
    flag_ = 0;
    answeredAt_ = std::chrono::steady_clock::now();
    ++answers_;
    throw Ended{};
  }
  int* endFlag() override { return &flag_; }
  void cutOnEnd(int socket) override { cut_ = socket; }

 private:
  static void onAlarm(int) {
    OutsideStop* self = current_;
    if (self == nullptr) return;
    self->requestedAt_ = std::chrono::steady_clock::now();
    self->flag_ = 1;
    if (self->cut_ >= 0) ::shutdown(self->cut_, SHUT_RDWR);
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(self->fds_[1], &byte, 1);
  }

  static inline OutsideStop* current_ = nullptr;
  int fds_[2] = {-1, -1};
  volatile int cut_ = -1;
  int flag_ = 0;
  int answers_ = 0;
  std::chrono::steady_clock::time_point requestedAt_{};
  std::chrono::steady_clock::time_point answeredAt_{};
  struct sigaction previous_ {};
};

// The request was answered once, inside the wait. A request that came while bytes were still
// going out is answered by the next wait; what matters is that no wait ran on to the
// printer's time-out first. The delay is kept as a property of the test for the record.
inline void expectAnsweredInsideTheWait(const OutsideStop& stop) {
  EXPECT_EQ(stop.answers(), 1);
  const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(stop.answeredAfter()).count() / 1000.0;
  testing::Test::RecordProperty("answered_after_ms", std::to_string(ms));
  std::printf("answered %.3f ms after the request\n", ms);
  EXPECT_LT(ms, 30'000) << "answered only after a wait as long as the time-out";
}

// A loopback port that nothing listens on at the moment of asking.
inline int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A TCP listener on the loopback interface, on a port of the system's choosing.
class Listener {
 public:
  explicit Listener(bool listening = true, int receiveBuffer = 0, int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (listening && ::listen(fd_, 4) != 0) throw std::runtime_error("listen");
  }
  ~Listener() {
    for (const int c : connections_) ::close(c);
    ::close(fd_);
  }
  std::string setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  bool connectionWaiting() const {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
  }
  // Closes a connection, with a reset instead of the orderly end when asked.
  void end(int connection, bool reset) {
    if (reset) {
      const linger abort{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(connection);
    std::erase(connections_, connection);
  }
  int accept() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) throw std::runtime_error("accept");
    connections_.push_back(c);
    return c;
  }
  // Reads `count` bytes; a guard of some seconds keeps a broken port from hanging the test.
  static std::string read(int connection, std::size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd entry{connection, POLLIN, 0};
      if (::poll(&entry, 1, 5000) != 1) break;
      char buffer[4096];
      const ssize_t n = ::recv(connection, buffer, std::min(sizeof buffer, count - got.size()), 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> connections_;
};

// A loopback listener whose queue of connections is full: the system drops the next one's
// first packet, so connecting to it waits (and would go on waiting for the whole time-out).
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 3; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&address), length);
      fillers_.push_back(c);
    }
    ::usleep(50'000);  // the fillers' handshakes done
  }
  ~FullListener() {
    for (const int c : fillers_) ::close(c);
    ::close(fd_);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

using Variables = std::map<std::string, std::string>;

inline host::Environment environmentOf(Variables variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

using testing_support::errorOf;

inline std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace printer_testing
