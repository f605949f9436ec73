#pragma once
// A printer port on a character device: a parallel port (/dev/lp0), a USB printer
// (/dev/usb/lp0), or any other device that takes bytes.

#include <chrono>
#include <memory>
#include <string>

#include "console/printer_port.h"

namespace console {

class DevicePrinterPort final : public PrinterPort {
 public:
  // Opens the device for writing; nothing when it cannot be opened, which makes the port
  // one the machine does not have.
  static std::unique_ptr<DevicePrinterPort> open(const std::string& path, std::chrono::milliseconds timeout);
  ~DevicePrinterPort() override;
  DevicePrinterPort(const DevicePrinterPort&) = delete;
  DevicePrinterPort& operator=(const DevicePrinterPort&) = delete;

  // The printer's reset line, where the driver has one; nothing otherwise.
  void initialise() override;
  PortResult send(std::span<const std::uint8_t> bytes) override;
  bool mayBlock() const override { return true; }

 private:
  DevicePrinterPort(int fd, bool hasStatusLines, std::chrono::milliseconds timeout);
  PortResult sendTestingLines(std::span<const std::uint8_t> bytes);
  PortResult sendPlain(std::span<const std::uint8_t> bytes);

  int fd_;
  bool hasStatusLines_;
  std::chrono::milliseconds timeout_;
};

// The parallel port's status register (as the printer driver reports it) as printer status:
// the paper-out line gives the empty tray, the error line, active when low, the I/O error.
std::uint8_t statusFromPrinterLines(int lines);

}  // namespace console
