#pragma once
// Tests that need what not every machine gives (root, a tmpfs mount, a device node, a CUPS
// server). On a developer's machine such a test skips with its reason; under CI=true, where
// everything must be tested, it fails with the same reason instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

inline bool mustTestEverything() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace testing_support

// Ends the test: skipped here, failed under CI=true. `why` is streamed like a message.
#define TAGWELL_NEEDS(why)                                    \
  do {                                                        \
    if (testing_support::mustTestEverything()) {              \
      GTEST_FAIL() << "cannot be tested here: " << why;       \
    } else {                                                  \
      GTEST_SKIP() << why;                                    \
    }                                                         \
  } while (false)
