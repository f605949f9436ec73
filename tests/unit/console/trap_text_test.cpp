// The error table: the names the code raises by and the texts the report shows agree for a
// few numbers of each kind; numbers outside the table report as unprintable.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "console/error_numbers.h"

namespace {

// Ties the numbers in console's error table to the constants and texts that go with them. Ten
// handwritten rows state constant, number and text separately, so a change to one of the three
// shows up against the other two. A second test asks errorText for numbers that have no row, and a
// third walks errorTable itself, so rows missing from the handwritten list are checked for
// duplicates and empty texts too.
struct KnownError {
  std::uint16_t named;  // the number as the code raises it
  std::uint16_t number;
  std::string text;
};

class ErrorTableTest : public testing::TestWithParam<KnownError> {};

TEST_P(ErrorTableTest, NameNumberAndTextAgree) {
  const KnownError& known = GetParam();
  EXPECT_EQ(known.named, known.number);
  EXPECT_EQ(console::errorText(known.number), known.text);
}

INSTANTIATE_TEST_SUITE_P(
    OfEachKind, ErrorTableTest,
    testing::Values(KnownError{console::errors::kIllegalFunctionCall, 5, "Illegal function call"},
                    KnownError{console::errors::kOverflow, 6, "Overflow"},
                    KnownError{console::errors::kNoResume, 19, "No RESUME"},
                    KnownError{console::errors::kDeviceTimeout, 24, "Device Timeout"},
                    KnownError{console::errors::kOutOfPaper, 27, "Out of Paper"},
                    KnownError{console::errors::kFileNotFound, 53, "File not found"},
                    KnownError{console::errors::kAlreadyOpen, 55, "File already open"},
                    KnownError{console::errors::kBadFileName, 64, "Bad file name"},
                    KnownError{console::errors::kDeviceUnavailable, 68, "Device Unavailable"},
                    KnownError{console::errors::kMediaError, 72, "Disk Media Error"}));

TEST(ErrorTable, NumbersOutsideTheTableAreUnprintable) {
  // The list takes both ends of the 16-bit range, 0 and 65535, and 73, which directly follows the
  // highest number sampled above.
  for (const std::uint16_t number : {0, 1, 8, 10, 21, 26, 56, 73, 255, 65535}) {
    EXPECT_STREQ(console::errorText(number), "Unprintable error") << "error " << number;
  }
}

TEST(ErrorTable, EveryRowHasOneNumberANameAndAText) {
  // An empty table would pass the loop below without checking a single row.
  ASSERT_FALSE(console::errorTable().empty());
  std::set<std::uint16_t> numbers;
  std::set<std::string> names;
  for (const console::ErrorRow& row : console::errorTable()) {
    // The second member of what insert returns is false when the number is already in the set, so
    // a repeated row fails here.
    EXPECT_TRUE(numbers.insert(row.number).second) << "number " << row.number << " twice";
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    EXPECT_STRNE(row.text, "") << "error " << row.number;
    EXPECT_STREQ(console::errorText(row.number), row.text);
  }
}

// The commands tell an error as its number and its text, in one form everywhere.
TEST(ErrorTable, ACommandsMessageIsTheNumberAndItsText) {
  const struct {
    std::uint16_t number;
    const char* message;
  } cases[] = {{61, "error 61 Disk full"}, {24, "error 24 Device Timeout"}, {0, "error 0 Unprintable error"},
               {65535, "error 65535 Unprintable error"}};
  for (const auto& c : cases) EXPECT_EQ(console::errorMessage(c.number), c.message);
}

}  // namespace
