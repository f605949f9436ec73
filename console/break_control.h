#pragma once
// The Break as the screen and keyboard see it; the error trap provides it.

namespace console {

class BreakControl {
 public:
  virtual ~BreakControl() = default;
  // Whether a Break was pending; clears it in the same step.
  virtual bool takeBreak() = 0;
  // Ends the program after a Break; never returns.
  [[noreturn]] virtual void endByBreak() = 0;
};

}  // namespace console
