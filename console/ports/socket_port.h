#pragma once
// A printer port on a raw TCP connection to a network printer or print server (the
// AppSocket way: the bytes as they are, nothing around them).

#include <chrono>
#include <string>

#include "console/printer_port.h"

namespace console {

class SocketPrinterPort final : public PrinterPort {
 public:
  // Nothing is connected yet: the connection is made when the first byte is sent, and made
  // again after a failure.
  SocketPrinterPort(std::string host, std::string port, std::chrono::milliseconds timeout);
  ~SocketPrinterPort() override;
  SocketPrinterPort(const SocketPrinterPort&) = delete;
  SocketPrinterPort& operator=(const SocketPrinterPort&) = delete;

  // A network printer has no reset line, and no byte may go out at start.
  void initialise() override {}
  PortResult send(std::span<const std::uint8_t> bytes) override;
  bool mayBlock() const override { return true; }

 private:
  // False when no address of the host took the connection within the time-out.
  bool connectWithin();
  // Whether the other side has closed or reset the connection; whatever the printer sent
  // back is read and dropped on the way.
  bool peerHasClosed();
  void disconnect();

  std::string host_;
  std::string port_;
  std::chrono::milliseconds timeout_;
  int fd_ = -1;
};

}  // namespace console
