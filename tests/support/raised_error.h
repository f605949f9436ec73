#pragma once
// The error an action of the console raised: its number, or all of it.

#include <cstdint>
#include <optional>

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

// The error `action` raised, its host cause with it, or nothing when it returned.
template <class Action>
std::optional<console::RunError> runErrorOf(Action&& action) {
  try {
    action();
  } catch (const console::RunError& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace testing_support
