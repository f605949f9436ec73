#include "console/ports/port_write.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <tuple>

#include "console/printer_port.h"

namespace console {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Some printer drivers have no readiness test of their own, so poll always calls them ready;
// against those the wait is a short sleep between tries instead.
constexpr std::chrono::milliseconds kRetryPause{10};

// Waits until the descriptor may take more bytes; false once the deadline has passed.
bool waitWritable(int fd, SteadyClock::time_point deadline, bool pollIsBlind, WaitWatch* watch) {
  if (!pollIsBlind) return waitReady(fd, POLLOUT, deadline, watch);
  // The pause between tries, with only the watch to wait on: a descriptor of no events.
  const auto pause = std::min(deadline, SteadyClock::now() + kRetryPause);
  if (SteadyClock::now() >= deadline) return false;
  std::ignore = waitReady(-1, 0, pause, watch);
  return true;
}

}  // namespace

bool waitReady(int fd, short events, SteadyClock::time_point deadline, WaitWatch* watch) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    // poll leaves out an entry whose descriptor is negative.
    pollfd entries[2] = {{fd, events, 0}, {watch != nullptr ? watch->wakeFd() : -1, POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    if ((entries[1].revents & POLLIN) != 0) {
      watch->answer();
      if (entries[0].revents == 0) continue;
    }
    if (ready > 0) return true;
  }
}

TimedWrite writeWithin(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout,
                       WriteCall call, WaitWatch* watch) {
  TimedWrite result;
  auto deadline = SteadyClock::now() + timeout;
  bool waited = false;
  bool pollIsBlind = false;
  while (result.written < bytes.size()) {
    const ssize_t n = call(fd, bytes.data() + result.written, bytes.size() - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      deadline = SteadyClock::now() + timeout;
      waited = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      result.error = n == 0 ? EIO : errno;
      return result;
    }
    // Still full right after poll called it ready: this descriptor's poll says nothing.
    if (waited) pollIsBlind = true;
    if (!waitWritable(fd, deadline, pollIsBlind, watch)) {
      result.error = ETIMEDOUT;
      return result;
    }
    waited = true;
  }
  return result;
}

bool statusStopsOutput(std::uint8_t status) {
  return (status & (printer_status::kTimeOut | printer_status::kIoError)) != 0;
}

}  // namespace console
