#pragma once
// The two outputs of the screen that leave the program: the terminal showing a copy of the
// grid, and the loudspeaker (or the terminal bell standing in for it).

#include <chrono>

namespace console {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Bring the terminal's copy up to date with the grid, the cursor and the cursor mark.
  virtual void present(const Screen& screen) = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Start a tone; it ends by itself after `length`. Returns at once.
  virtual void startTone(int hertz, std::chrono::milliseconds length) = 0;
  // Cut off a tone still sounding.
  virtual void silence() = 0;
};

// The Break as the screen and keyboard see it; the error trap provides it.
class BreakControl {
 public:
  virtual ~BreakControl() = default;
  // Whether a Break was pending; clears it in the same step.
  virtual bool takeBreak() = 0;
  // Ends the program after a Break; never returns.
  [[noreturn]] virtual void endByBreak() = 0;
};

}  // namespace console
