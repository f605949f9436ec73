#include "console/ports/port_write.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <thread>

#include "console/printer_port.h"

namespace console {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Some printer drivers have no readiness test of their own, so poll always calls them ready;
// against those the wait is a short sleep between tries instead.
constexpr std::chrono::milliseconds kRetryPause{10};

// Waits until the descriptor may take more bytes; false once the deadline has passed.
bool waitWritable(int fd, SteadyClock::time_point deadline, bool pollIsBlind) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    if (pollIsBlind) {
      std::this_thread::sleep_for(std::min(left, kRetryPause));
      return true;
    }
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    // Ready, or a poll failure: the next write tells what the descriptor is up to.
    return ready != 0;
  }
}

}  // namespace

TimedWrite writeWithin(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout,
                       WriteCall call) {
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
    if (!waitWritable(fd, deadline, pollIsBlind)) {
      result.error = ETIMEDOUT;
      return result;
    }
    waited = true;
  }
  return result;
}

std::uint8_t statusForWriteError(int error) {
  using namespace printer_status;
  switch (error) {
    case 0:
      return 0;
    case ENOSPC:
    case EDQUOT:
      return kOutOfPaper | kIoError;
    case ETIMEDOUT:
      return kTimeOut;
    default:
      return kIoError;
  }
}

bool statusStopsOutput(std::uint8_t status) {
  return (status & (printer_status::kTimeOut | printer_status::kIoError)) != 0;
}

}  // namespace console
