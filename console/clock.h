#pragma once
// Time as the layer sees it: a steady clock for tones, pauses and refresh pacing, and the
// calendar date. Tests replace it with a clock that moves only when asked to wait.

#include <chrono>

namespace console {

struct Date {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  virtual void sleepUntil(TimePoint when) = 0;
  // A wait of `length` from now.
  virtual void pause(std::chrono::milliseconds length) { sleepUntil(now() + length); }
  virtual Date today() = 0;
};

}  // namespace console
