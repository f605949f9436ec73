#pragma once
// The printer: texts go out as raw bytes, lines end with 13, 10, a line is ended by itself
// after 80 printable bytes, and the status is tested after every byte.

#include <cstdint>
#include <functional>
#include <memory>

#include "console/printer_port.h"
#include "console/text.h"

namespace console {

class Printer {
 public:
  static constexpr int kWidth = 80;

  // A printer without a port is one the machine does not have: output raises 68.
  explicit Printer(std::unique_ptr<PrinterPort> port);

  // Set-up at the layer's start: the initialise signal, no byte sent.
  void setUp();
  bool available() const { return port_ != nullptr; }
  std::uint8_t printerColumn() const { return column_; }

  void printText(const Text& text);
  void endLine();

  // Called before a send that may block, so the screen shows what led to it.
  void setBeforeBlocking(std::function<void()> hook) { beforeBlocking_ = std::move(hook); }

 private:
  std::unique_ptr<PrinterPort> port_;
  std::uint8_t column_ = 0;
  std::function<void()> beforeBlocking_;
};

}  // namespace console
