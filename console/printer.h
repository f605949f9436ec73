#pragma once
// The printer: texts go out as raw bytes, lines end with 13, 10, a line is ended by itself
// after 80 printable bytes, and the status is tested after every byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/printer_port.h"
#include "console/text.h"

namespace console {

class Printer {
 public:
  // A line is ended by itself after this many printable bytes.
  static constexpr int kWidth = 80;
  // The bytes that end every line: a carriage return and a line feed.
  static constexpr std::string_view kLineEnd{"\r\n"};

  // A printer without a port is one the machine does not have: output raises Device Unavailable.
  explicit Printer(std::unique_ptr<PrinterPort> port);

  // Set-up at the layer's start: the initialise signal, no byte sent.
  void setUp();
  bool available() const { return port_ != nullptr; }
  // The printable bytes sent since the last carriage return: 0 to 79 between operations, or
  // 80 when the line end due after an 80th byte failed (the next text then starts a new line).
  std::uint8_t printerColumn() const { return column_; }

  void printText(const Text& text);
  void endLine();
  // Ends the print job of what was sent since the last end (see PrinterPort::endJob); never
  // raises an error.
  void endJob();
  // Raises the error of a failure the last job end found (see PrinterPort::takeJobFailure),
  // once; nothing when there was none.
  void raiseJobFailure();
  // The failure the last job end found, once, for a caller that tells it in words itself.
  JobFailure takeJobFailure() { return port_ ? port_->takeJobFailure() : JobFailure{}; }
  // The program's end (see PrinterPort::finish); never raises an error.
  JobFailure finish() { return port_ ? port_->finish() : JobFailure{}; }
  // What the port tells of the labels it printed (see PrinterPort::takeReports).
  std::vector<std::string> takeReports() { return port_ ? port_->takeReports() : std::vector<std::string>{}; }
  // The next byte printed starts a label of a print run (see PrinterPort::startLabel).
  void startLabel() {
    if (port_) port_->startLabel();
  }
  // What the port said of the failure behind the last error an output raised (see
  // PrinterPort::takeFailureCause), once; empty when it said nothing.
  std::string takeFailureCause() { return std::exchange(failureCause_, std::string()); }
  // The error number a failing status raises, in the order the printer's errors are told apart.
  static std::uint16_t errorForStatus(std::uint8_t status);
  // Names the print jobs that follow (see PrinterPort::nameJobs); never raises an error.
  void nameJobs(const Text& title);

  // Called before a send that may block, so that what came from outside meanwhile (a resize,
  // a stop) is acted on first.
  void setBeforeBlocking(std::function<void()> hook) { beforeBlocking_ = std::move(hook); }
  // What the port watches while it waits on the printer (see PrinterPort::setWaitWatch).
  void setWaitWatch(WaitWatch* watch) {
    if (port_) port_->setWaitWatch(watch);
  }

 private:
  // The bytes of one operation, each with the column it leaves once it has gone out.
  struct Operation {
    explicit Operation(std::uint8_t start) : column(start) {}
    void add(std::uint8_t byte, std::uint8_t columnAfter);
    void addLineEnd();
    std::uint8_t column;  // where the bytes added so far leave the printer
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> columnsAfter;
  };
  // Hands the bytes to the port in one run and keeps the column of the last byte that went
  // out cleanly; raises the error of the byte that did not.
  void send(const Operation& op);

  std::unique_ptr<PrinterPort> port_;
  std::uint8_t column_ = 0;
  std::function<void()> beforeBlocking_;
  std::string failureCause_;
};

}  // namespace console
