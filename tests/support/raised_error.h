#pragma once
// The number of the error an action of the console raised.

#include <cstdint>

#include "console/run_error.h"

namespace testing_support {

// The error number `action` raised, or 0 when it returned.
template <class Action>
std::uint16_t errorOf(Action&& action) {
  try {
    action();
  } catch (const console::RunError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace testing_support
