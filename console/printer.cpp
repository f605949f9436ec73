#include "console/printer.h"

#include "console/run_error.h"

namespace console {

namespace {

using namespace errors;

constexpr auto kCarriageReturn = static_cast<std::uint8_t>(Printer::kLineEnd[0]);
constexpr auto kLineFeed = static_cast<std::uint8_t>(Printer::kLineEnd[1]);
constexpr std::uint8_t kFirstPrintable = 32;

}  // namespace

// The status tests in the order the printer's errors are told apart: an empty paper tray
// counts only together with the I/O error line.
std::uint16_t Printer::errorForStatus(std::uint8_t status) {
  const bool outOfPaper = (status & printer_status::kOutOfPaper) != 0;
  const bool ioError = (status & printer_status::kIoError) != 0;
  if (outOfPaper && ioError) return kOutOfPaper;
  if (ioError) return kDeviceFault;
  // A time-out, or a port that stopped without naming a cause: either way the byte was not
  // taken in time.
  return kDeviceTimeout;
}

Printer::Printer(std::unique_ptr<PrinterPort> port) : port_(std::move(port)) {}

void Printer::setUp() {
  // The status that comes back from the initialise signal is not looked at.
  if (port_) port_->initialise();
}

void Printer::printText(const Text& text) {
  if (!port_) raiseError(kDeviceUnavailable);
  Operation op(column_);
  // The fit test counts every byte of the text, control bytes included.
  if (op.column > 0 && text.size() > static_cast<std::size_t>(kWidth - op.column)) op.addLineEnd();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t b = codeAt(text, i);
    if (b == kCarriageReturn) {
      op.addLineEnd();
    } else if (b < kFirstPrintable) {
      op.add(b, op.column);
    } else {
      ++op.column;
      op.add(b, op.column);
      if (op.column >= kWidth) op.addLineEnd();
    }
  }
  send(op);
}

void Printer::endLine() {
  if (!port_) raiseError(kDeviceUnavailable);
  Operation op(column_);
  op.addLineEnd();
  send(op);
}

void Printer::endJob() {
  if (port_) port_->endJob();
}

void Printer::raiseJobFailure() {
  if (const JobFailure failure = takeJobFailure(); failure.status != 0) raiseError(errorForStatus(failure.status));
}

void Printer::nameJobs(const Text& title) {
  if (port_) port_->nameJobs(title);
}

void Printer::Operation::add(std::uint8_t byte, std::uint8_t columnAfter) {
  bytes.push_back(byte);
  columnsAfter.push_back(columnAfter);
}

// A carriage return leaves the column as it was until its line feed has gone out too.
void Printer::Operation::addLineEnd() {
  add(kCarriageReturn, column);
  add(kLineFeed, 0);
  column = 0;
}

void Printer::send(const Operation& op) {
  if (op.bytes.empty()) return;
  if (beforeBlocking_ && port_->mayBlock()) beforeBlocking_();
  const PortResult result = port_->send(op.bytes);
  const std::size_t accepted = result.accepted < op.bytes.size() ? result.accepted : op.bytes.size();
  if (accepted > 0) column_ = op.columnsAfter[accepted - 1];
  if (accepted < op.bytes.size()) {
    failureCause_ = port_->takeFailureCause();
    raiseError(errorForStatus(result.status));
  }
}

}  // namespace console
