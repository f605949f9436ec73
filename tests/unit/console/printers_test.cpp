// Failures show the program's own values as what they mean.

#include <gtest/gtest.h>

#include "console/key.h"
#include "console/run_error.h"

namespace {

using testing::PrintToString;

// GoogleTest uses a printer of a type's own where it finds one, so these strings are what a failed
// comparison shows. Code 65 gets its glyph beside the number, code 130 the number alone, and month
// and day are padded to two digits.
TEST(Printers, ValuesReadAsWhatTheyMean) {
  EXPECT_EQ(PrintToString(console::Key::named(console::NamedKey::CtrlHome)), "CtrlHome");
  EXPECT_EQ(PrintToString(console::Key::named(console::NamedKey::Suspend)), "Suspend");
  EXPECT_EQ(PrintToString(console::Key::character('A')), "character 65 'A'");
  EXPECT_EQ(PrintToString(console::Key::character(130)), "character 130");
  EXPECT_EQ(PrintToString(console::RunError{53, 1050}), "error 53 at line 1050");
  EXPECT_EQ(PrintToString(console::PortResult{3, 8}), "3 bytes accepted, status 8");
  EXPECT_EQ(PrintToString(console::Date{1987, 3, 5}), "1987-03-05");
  console::DiskName name;
  // Just the device is set, so nothing follows the colon.
  name.device = console::Device::Lpt1;
  EXPECT_EQ(PrintToString(name), "LPT1:");
  EXPECT_EQ(PrintToString(label::LabelRecord{"a", "b", "", "", "5"}), "{\"a\", \"b\", \"\", \"\", phone \"5\"}");
}

}  // namespace
