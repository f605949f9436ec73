// Typed names into disk names and host names, and host errors into error numbers.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "console/code_page.h"
#include "console/disk.h"
#include "console/disk_name.h"
#include "tests/unit/console/files_fakes.h"

namespace {

using console::Device;
using console::DiskName;
using console::Text;
using files_test::errorOf;

// Checks the conversions between typed names, the 8 and 3 byte fields of a disk name, and UTF-8
// host names, and the mapping from host errors to error numbers. A typed name goes through
// toDiskName, which gives no value for a malformed name; a good one goes on to hostName, and
// bytesOfHostName leads back to the typed bytes. Most tests run over tables, so a new rule is
// usually a new row. The functions keep no state between the cases here, and the order of rows
// does not matter.
struct NameCase {
  const char* what;
  Text typed;
  // When false, toDiskName must give no value and the fields below are not looked at.
  bool wellFormed;
  // 0 is the current drive, 1 is A and 25 is Y; Z is refused.
  int drive = 0;
  const char* name = "";       // the 8 bytes of the name field
  const char* extension = "";  // the 3 bytes of the extension field
  // For a device other than None, only the device itself is compared, not the drive or the name
  // fields.
  Device device = Device::None;
};

// GoogleTest finds this operator by argument lookup and prints the case's description when it
// fails, so it must stay in the namespace of NameCase.
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.what; }

class ToDiskNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ToDiskNameTest, ConvertsByTheFieldRules) {
  const NameCase& c = GetParam();
  const std::optional<DiskName> converted = console::toDiskName(c.typed);
  // This must be an ASSERT: if a value is missing where one was expected, the test stops before
  // the fields are read.
  ASSERT_EQ(converted.has_value(), c.wellFormed);
  if (!converted) return;
  EXPECT_EQ(converted->device, c.device);
  if (c.device != Device::None) return;
  EXPECT_EQ(converted->drive, c.drive);
  // The fields are compared with their trailing blanks, so the padding is checked too.
  EXPECT_EQ(Text(converted->name.begin(), converted->name.end()), c.name);
  EXPECT_EQ(Text(converted->extension.begin(), converted->extension.end()), c.extension);
}

const std::string k255(1, '\xff');

INSTANTIATE_TEST_SUITE_P(
    Names, ToDiskNameTest,
    testing::Values(
        NameCase{"eight bytes and an extension", "ABCDEFGH.TGW", true, 0, "ABCDEFGH", "TGW"},
        NameCase{"nine bytes before the dot", "ABCDEFGHI.TGW", false},
        NameCase{"ten bytes before the dot", "ABCDEFGHIJ.TGW", false},
        NameCase{"eleven bytes: the last three are the extension", "ABCDEFGHIJK.TGW", true, 0, "ABCDEFGH", "IJK"},
        NameCase{"longer: the first eleven count", "ABCDEFGHIJKLMNOP.TGW", true, 0, "ABCDEFGH", "IJK"},
        NameCase{"the extension alone", ".TGW", false},
        NameCase{"one letter, a dot, one letter, then the extension", "A.B.TGW", false},
        NameCase{"one letter, a dot, three letters, then the extension", "A.BCD.TGW", true, 0, "A       ", "BCD"},
        NameCase{"one letter and a dot, then the extension", "A..TGW", true, 0, "A       ", "TGW"},
        NameCase{"two letters of extension, then a dot", "AB.CD.TGW", false},
        NameCase{"a dot after eight bytes is dropped", "ABCDEFGH..TGW", true, 0, "ABCDEFGH", "TGW"},
        NameCase{"no dot, nine bytes", "ABCDEFGHI", true, 0, "ABCDEFGH", "I  "},
        NameCase{"no extension", "LABEL", true, 0, "LABEL   ", "   "},
        NameCase{"nothing at all", "", true, 0, "        ", "   "},
        NameCase{"lower case kept", "smith.TGW", true, 0, "smith   ", "TGW"},
        NameCase{"blanks, asterisk, question mark stored", "A B*?.T W", true, 0, "A B*?   ", "T W"},
        NameCase{"a second colon stored", "C:A:B.TGW", true, 3, "A:B     ", "TGW"},
        NameCase{"code page bytes kept", "caf\x82.TGW", true, 0, "caf\x82    ", "TGW"},
        NameCase{"byte 255 kept", "X" + k255 + ".TGW", true, 0, "X\xff      ", "TGW"},
        NameCase{"a control byte", "AB\x1f.TGW", false},
        NameCase{"a control byte in the ignored rest", "ABCDEFGHIJK\x01", true, 0, "ABCDEFGH", "IJK"},
        NameCase{"drive letter", "b:X.TGW", true, 2, "X       ", "TGW"},
        NameCase{"drive A", "A:X", true, 1, "X       ", "   "},
        NameCase{"drive Y", "y:X", true, 25, "X       ", "   "},
        NameCase{"the current drive", "@:X.TGW", true, 0, "X       ", "TGW"},
        NameCase{"drive Z", "Z:X.TGW", false},
        NameCase{"a digit as drive", "1:X.TGW", false},
        NameCase{"nothing before the colon", ":X.TGW", false},
        NameCase{"a word that is no device", "PRN:X", false},
        NameCase{"a device name with more after it", "LPT12:X", false},
        NameCase{"a device name cut short", "LPT:X", false},
        NameCase{"printer, any case", "lPt1:x", true, 0, "", "", Device::Lpt1},
        NameCase{"second printer", "LPT2:X", true, 0, "", "", Device::Lpt2},
        NameCase{"third printer", "Lpt3:", true, 0, "", "", Device::Lpt3},
        NameCase{"keyboard", "kybd:A", true, 0, "", "", Device::Kybd},
        NameCase{"screen", "Scrn:A.B", true, 0, "", "", Device::Scrn},
        NameCase{"cassette", "CAS1:A", true, 0, "", "", Device::Cas1},
        NameCase{"a device's name part must be well formed", "LPT1:.X", false},
        NameCase{"a device's name part with a control byte", "SCRN:\x01", false},
        NameCase{"port settings are not converted", "com1:9600,N,8,1.\x01..", true, 0, "", "", Device::Com1},
        NameCase{"64 bytes of port settings", "COM2:" + Text(64, 'x'), true, 0, "", "", Device::Com2}));

// The parameterised suite is registered as Names/ToDiskNameTest, so this plain test does not clash
// with its fixture. The error number 64 and the limit of 64 bytes of port settings are equal by
// chance: 64 bytes pass in the table above, and 65 raise.
TEST(ToDiskNameTest, PortSettingsOf65BytesAreABadFileName) {
  EXPECT_EQ(errorOf([] { std::ignore = console::toDiskName("COM1:" + Text(65, '9')); }), 64);
  EXPECT_EQ(errorOf([] { std::ignore = console::toDiskName("com2:" + Text(300, '9')); }), 64);
  // convertName reports the same failure as a status, where toDiskName raises it.
  EXPECT_EQ(console::convertName("COM1:" + Text(65, '9')).status, console::NameConversion::Status::BadFileName);
}

struct HostCase {
  Text typed;
  std::string host;
};

// Trailing blanks of a field go but inner ones stay, as in "A B.T W", and a blank extension takes
// its dot with it, so "A" stays "A".
TEST(HostNameTest, TrimsTheFieldsAndWritesTheCodePageInUtf8) {
  const HostCase cases[] = {
      {"ABCDEFGH.TGW", "ABCDEFGH.TGW"},
      {"A", "A"},
      {"A B.T W", "A B.T W"},
      {"A.T", "A.T"},
      {"smith.TGW", "smith.TGW"},
      {"caf\x82.TGW", "caf\xc3\xa9.TGW"},            // é
      {"\xe1.TGW", "\xc3\x9f.TGW"},                  // ß
      {"\xb0\xdb.\x9b", "\xe2\x96\x91\xe2\x96\x88.\xc2\xa2"},  // ░█.¢
      {" .TGW", ".TGW"},                            // a blank name field trims to nothing
      {"a/b.TGW", "a/b.TGW"},                        // kept: the disk refuses it, not the name
  };
  for (const HostCase& c : cases) {
    const std::optional<DiskName> name = console::toDiskName(c.typed);
    ASSERT_TRUE(name.has_value()) << c.typed;
    EXPECT_EQ(console::hostName(*name), c.host) << c.typed;
  }
}

TEST(HostNameTest, EveryUpperHalfByteComesBackFromItsHostName) {
  for (int code = 128; code <= 255; ++code) {
    // The cast is needed because codes above 127 may not fit a signed char.
    const Text typed = "A" + Text(1, static_cast<char>(code)) + ".TGW";
    const std::optional<DiskName> name = console::toDiskName(typed);
    ASSERT_TRUE(name.has_value());
    const std::string host = console::hostName(*name);
    // Getting every code back shows that no two upper-half bytes share a host character; if two
    // did, a listed file could not be told from another.
    EXPECT_EQ(console::bytesOfHostName(host), std::optional<Text>(typed)) << "code " << code;
  }
}

TEST(HostNameTest, HostNamesOutsideTheCodePageHaveNoBytes) {
  const std::string refused[] = {
      "\xff",              // not UTF-8
      "A\xc3",             // cut short
      "\xc0\xaf",          // overlong "/"
      "\xed\xa0\x80",      // a surrogate
      "\xe2\x82\xac.TGW",  // the euro sign
      "\xe2\x98\xba.TGW",  // the picture of code 1 is no byte of a name
  };
  for (const std::string& host : refused) EXPECT_EQ(console::bytesOfHostName(host), std::nullopt) << host;
  // Eleven bytes before the dot pass here, so this function looks at the characters and leaves the
  // length rules to the name conversion.
  EXPECT_EQ(console::bytesOfHostName("plain ASCII.TGW"), std::optional<Text>("plain ASCII.TGW"));
}

TEST(HostNameTest, OnlyPlainNamesNameAFileOfTheDirectory) {
  for (const char* bad : {"", ".", "..", "a/b", "/tmp/x", "../x", "a/../b", "x/"}) {
    EXPECT_FALSE(console::isPlainHostName(bad)) << bad;
  }
  // The explicit length keeps the zero byte; from a plain literal the string would be just "a",
  // which is a good name.
  EXPECT_FALSE(console::isPlainHostName(std::string("a\0b", 3)));
  // Three dots and a colon are ordinary in a POSIX file name; only "." and ".." stand for
  // directories.
  for (const char* good : {"x", "...", ".TGW", "A B.TGW", "a:b", "\xc3\xa9"}) {
    EXPECT_TRUE(console::isPlainHostName(good)) << good;
  }
}

TEST(DiskNameTest, EntryHasADotOnlyBeforeAnExtension) {
  EXPECT_EQ(console::toDiskName("A.TGW")->entryText(), "A       .TGW");
  EXPECT_EQ(console::toDiskName("ABCDEFGH")->entryText(), "ABCDEFGH    ");
  // The ninth byte is a blank, so the extension is " IJ": it is not empty, yet it gets no dot, and
  // the entry is still 12 bytes wide.
  EXPECT_EQ(console::toDiskName("ABCDEFGH IJ")->entryText(), "ABCDEFGH  IJ");
}

}  // namespace
