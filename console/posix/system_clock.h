#pragma once
// The host's steady clock and local calendar date.

#include "console/clock.h"

namespace console {

// The machine's own clock and local date.
class SystemClock final : public Clock {
 public:
  TimePoint now() override;
  void sleepUntil(TimePoint when) override;
  Date today() override;
};

}  // namespace console
