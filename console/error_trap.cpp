#include "console/error_trap.h"

#include <string>
#include <utility>

namespace console {

namespace {

struct ErrorTextRow {
  std::uint16_t number;
  const char* text;
};

constexpr ErrorTextRow kErrorTexts[] = {
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device Timeout"},
    {25, "Device Fault"},
    {27, "Out of Paper"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O Error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device Unavailable"},
    {69, "Communication buffer overflow"},
    {70, "Disk Write Protect"},
    {71, "Disk not Ready"},
    {72, "Disk Media Error"},
};

}  // namespace

ErrorTrap::ErrorTrap(Screen& screen) : screen_(screen) { screen_.setBreakControl(this); }

const char* ErrorTrap::errorText(std::uint16_t number) {
  for (const auto& row : kErrorTexts) {
    if (row.number == number) return row.text;
  }
  return "Unprintable error";
}

void ErrorTrap::startLayer() {
  handler_ = nullptr;
  handling_ = false;
  stopping_ = false;
  lastError_ = 0;
  lastErrorLine_ = 0;
  breakPending_.store(false);
  screen_.start();
  if (hooks_.setUpPrinters) hooks_.setUpPrinters();
}

void ErrorTrap::installHandler(Handler handler) {
  if (!handler_) handler_ = std::move(handler);
}

void ErrorTrap::take(RunError error) {
  error.line = line_;
  if (!handler_ || handling_) reportAndStop(error);
  lastError_ = error.number;
  lastErrorLine_ = error.line;
  handling_ = true;
  handler_();
  // A handler that comes back without resuming has run off the end of the program.
  runOffEnd(line_);
}

void ErrorTrap::resumeAt(int place) {
  if (!handling_) {
    // Taken like any other error: the caller's flow hands it to take().
    raiseError(20);
  }
  handling_ = false;
  throw Resume{place};
}

void ErrorTrap::endProgram() { stop(0); }

void ErrorTrap::runOffEnd(std::uint16_t lastLine) {
  if (handling_) reportAndStop(RunError{19, lastLine});
  stop(0);
}

void ErrorTrap::terminate(int status) {
  if (stopping_) return;
  stop(status);
}

void ErrorTrap::endByBreak() {
  screen_.endLine();
  screen_.printText("*Break*");
  stop(0);
}

void ErrorTrap::reportAndStop(RunError error) {
  screen_.endLine();
  screen_.printText(errorText(error.number));
  Text where = " in line ";
  where += std::to_string(error.line);
  screen_.printText(where);
  screen_.endLine();
  stop(0);
}

void ErrorTrap::stop(int status) {
  stopping_ = true;
  screen_.finish();
  if (hooks_.closeFiles) {
    try {
      hooks_.closeFiles();
    } catch (const RunError& error) {
      // Writing out a file failed at the very end: say so rather than end as if it had worked.
      screen_.printText(errorText(error.number));
      screen_.endLine();
      screen_.sync();
    }
  }
  if (hooks_.handBack) hooks_.handBack();
  throw ProgramEnded{status};
}

}  // namespace console
