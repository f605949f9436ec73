#include "console/error_trap.h"

#include <string>
#include <utility>

#include "console/error_numbers.h"

namespace console {

ErrorTrap::ErrorTrap(Screen& screen) : screen_(screen) { screen_.setBreakControl(this); }

void ErrorTrap::startLayer() {
  handler_ = nullptr;
  handling_ = false;
  stopping_ = false;
  stopAsked_ = false;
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

void ErrorTrap::endHandling() {
  if (!handling_) {
    // Taken like any other error: the caller's flow hands it to take().
    raiseError(errors::kResumeWithoutError);
  }
  handling_ = false;
}

void ErrorTrap::endProgram() { stop(0); }

void ErrorTrap::runOffEnd(std::uint16_t lastLine) {
  if (handling_) reportAndStop(RunError{errors::kNoResume, lastLine});
  stop(0);
}

void ErrorTrap::terminate(int status) {
  stopAsked_ = true;
  if (stopping_) return;
  stop(status);
}

void ErrorTrap::endByBreak() {
  stopAsked_ = true;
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
    }
  }
  if (hooks_.handBack) hooks_.handBack();
  throw ProgramEnded{status};
}

}  // namespace console
