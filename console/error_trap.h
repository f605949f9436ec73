#pragma once
// The layer's one place for failure and for every way the program stops: the error texts,
// the handler the label program installs and its resumption, the report of an error no
// handler takes, the Break key, and the start and stop of the whole layer.

#include <atomic>
#include <cstdint>
#include <functional>

#include "console/break_control.h"
#include "console/run_error.h"
#include "console/screen.h"

namespace console {

class ErrorTrap final : public BreakControl {
 public:
  using Handler = std::function<void()>;

  explicit ErrorTrap(Screen& screen);

  // What the start and the stop reach beyond the screen: setting up the printer ports,
  // closing the files, and handing the terminal back to the system.
  struct Hooks {
    std::function<void()> setUpPrinters;
    std::function<void()> closeFiles;
    std::function<void()> handBack;
  };
  void connect(Hooks hooks) { hooks_ = std::move(hooks); }

  void startLayer();
  void installHandler(Handler handler);
  // The label program names the step it is running; a raised error carries that line.
  void setLine(std::uint16_t line) { line_ = line; }
  std::uint16_t line() const { return line_; }

  // Takes a raised error: with a handler armed, the handler runs and must end in resumeAt;
  // otherwise (no handler, or an error inside the handler) the report and the stop.
  [[noreturn]] void take(RunError error);

  std::uint16_t errorNumber() const { return lastError_; }
  std::uint16_t errorLine() const { return lastErrorLine_; }
  bool handling() const { return handling_; }

  // Ends the handling and continues the flow at `place`; the flow catches Resume<Place>.
  template <class Place>
  [[noreturn]] void resumeAt(Place place) {
    endHandling();
    throw Resume<Place>{place};
  }
  [[noreturn]] void endProgram();
  [[noreturn]] void runOffEnd(std::uint16_t lastLine);
  // An outside request to end (a terminal hang-up or a termination signal): the stop, with
  // the given exit status. A request that comes while the stop is already under way (while
  // it writes out a file to a printer, say) returns and lets that stop finish.
  void terminate(int status);
  // Whether the program stops, or has stopped, on a request to end or the Break rather than
  // at its own end: its last waits on a printer are then cut short.
  bool stopAsked() const { return stopAsked_; }

  // The Break event; only sets the flag and may be called from a signal handler's context.
  void breakKey() { breakPending_.store(true); }
  std::atomic<bool>& breakFlag() { return breakPending_; }
  bool takeBreak() override { return breakPending_.exchange(false); }
  [[noreturn]] void endByBreak() override;

 private:
  // Raises "RESUME without error" when no error is being handled.
  void endHandling();
  [[noreturn]] void reportAndStop(RunError error);
  [[noreturn]] void stop(int status);

  Screen& screen_;
  Hooks hooks_;
  Handler handler_;
  bool handling_ = false;
  bool stopping_ = false;
  bool stopAsked_ = false;
  std::uint16_t lastError_ = 0;
  std::uint16_t lastErrorLine_ = 0;
  std::uint16_t line_ = 0;
  std::atomic<bool> breakPending_{false};
};

}  // namespace console
