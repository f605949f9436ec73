#include "console/ports/device_port.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <tuple>
#include <unistd.h>

#include "console/ports/port_write.h"

namespace console {

std::uint8_t statusFromPrinterLines(int lines) {
  std::uint8_t status = 0;
  if ((lines & LP_POUTPA) != 0) status |= printer_status::kOutOfPaper;
  if ((lines & LP_PERRORP) == 0) status |= printer_status::kIoError;
  return status;
}

std::unique_ptr<DevicePrinterPort> DevicePrinterPort::open(const std::string& path,
                                                           std::chrono::milliseconds timeout) {
  // Non-blocking both for the open (a device waiting for a line must not hold up the start)
  // and for the writes, whose waits are bounded by the time-out.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // A parallel-port driver otherwise waits for ever on a printer that is off line or out of
  // paper; with this it reports the condition. Other devices refuse the request, which is
  // fine.
  std::ignore = ::ioctl(fd, LPABORT, 1);
  int lines = 0;
  const bool hasStatusLines = ::ioctl(fd, LPGETSTATUS, &lines) == 0;
  return std::unique_ptr<DevicePrinterPort>(new DevicePrinterPort(fd, hasStatusLines, timeout));
}

DevicePrinterPort::DevicePrinterPort(int fd, bool hasStatusLines, std::chrono::milliseconds timeout)
    : fd_(fd), hasStatusLines_(hasStatusLines), timeout_(timeout) {}

DevicePrinterPort::~DevicePrinterPort() { std::ignore = ::close(fd_); }

void DevicePrinterPort::initialise() {
  // Drivers without a reset line refuse the request; then the printer keeps its settings.
  std::ignore = ::ioctl(fd_, LPRESET);
}

PortResult DevicePrinterPort::send(std::span<const std::uint8_t> bytes) {
  return hasStatusLines_ ? sendTestingLines(bytes) : sendPlain(bytes);
}

// The printer's lines are read after every byte, as the status of that byte.
PortResult DevicePrinterPort::sendTestingLines(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const TimedWrite written = writeWithin(fd_, bytes.subspan(i, 1), timeout_, ::write, watch_);
    int lines = 0;
    std::uint8_t status = ::ioctl(fd_, LPGETSTATUS, &lines) == 0 ? statusFromPrinterLines(lines) : 0;
    if (written.written == 0) {
      // A time-out always counts; otherwise the write's own error says what went wrong only
      // when the lines had cleared again by the time they were read.
      const std::uint8_t failed = statusForError(written.error, Channel::kFile);
      if ((failed & printer_status::kTimeOut) != 0 || !statusStopsOutput(status)) status |= failed;
      return {i, status};
    }
    if (statusStopsOutput(status)) return {i, status};
  }
  return {bytes.size(), 0};
}

// Without status lines the write's own error is the only status there is.
PortResult DevicePrinterPort::sendPlain(std::span<const std::uint8_t> bytes) {
  const TimedWrite written = writeWithin(fd_, bytes, timeout_, ::write, watch_);
  return {written.written, statusForError(written.error, Channel::kFile)};
}

}  // namespace console
