// The error texts: every numbered row exactly, and "Unprintable error" for every other number.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "console/error_trap.h"

namespace {

const std::map<std::uint16_t, std::string> kTexts = {
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device Timeout"},
    {25, "Device Fault"},
    {27, "Out of Paper"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O Error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device Unavailable"},
    {69, "Communication buffer overflow"},
    {70, "Disk Write Protect"},
    {71, "Disk not Ready"},
    {72, "Disk Media Error"},
};

TEST(ErrorText, EveryNumberHasItsTextOrUnprintable) {
  for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
    const auto number = static_cast<std::uint16_t>(n);
    const auto row = kTexts.find(number);
    const std::string expected = row == kTexts.end() ? "Unprintable error" : row->second;
    ASSERT_EQ(console::ErrorTrap::errorText(number), expected) << "error " << n;
  }
}

}  // namespace
