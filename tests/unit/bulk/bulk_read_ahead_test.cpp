// Items made ahead on a thread of their own: they arrive in their order, however many more
// there are than the bound; the maker never holds more than the bound; stopping early ends
// the maker without waiting for the items it has not made.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "bulk/read_ahead.h"

namespace {

constexpr std::size_t kMost = 8;

TEST(ReadAhead, GivesEveryItemInItsOrder) {
  for (const int count : {1, 7, 8, 9, 100, 5000}) {
    SCOPED_TRACE(count);
    int made = 0;
    bulk::ReadAhead<int> ahead(
        [&](int& item) {
          item = made++;
          return made < count;
        },
        kMost);
    for (int i = 0; i < count; ++i) ASSERT_EQ(ahead.next(), i);
  }
}

TEST(ReadAhead, StoppingEarlyEndsTheMakerWithinTheBound) {
  for (const int taken : {0, 1, 3, 20}) {
    SCOPED_TRACE(taken);
    std::atomic<int> made{0};
    {
      bulk::ReadAhead<int> ahead(
          [&](int& item) {
            item = made++;
            return true;  // endless
          },
          kMost);
      for (int i = 0; i < taken; ++i) ASSERT_EQ(ahead.next(), i);
    }
    // What was taken and given back, and at most the bound more.
    EXPECT_LE(made.load(), taken + static_cast<int>(kMost));
  }
}

}  // namespace
