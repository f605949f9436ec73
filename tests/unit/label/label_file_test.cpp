// The label file over the in-memory disk: the five lines written and read back, the forms of
// file the reading takes, a failed read or save; and the check of a field's text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/disk_name.h"
#include "console/error_numbers.h"
#include "label/label_fields.h"
#include "label/label_file.h"
#include "label/label_names.h"
#include "tests/support/memory_disk.h"
#include "tests/support/raised_error.h"

namespace {

using console::errors::kDiskFull;
using console::errors::kFileExists;
using console::errors::kFileNotFound;
using console::errors::kInputPastEnd;
using label::LabelRecord;
using testing_support::errorOf;
using testing_support::MemoryDisk;

// A label file's bytes: the lines, each ended by CR LF, the closing 26 and zero bytes to the
// end of its one block.
std::string oneBlockFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  bytes.resize(console::kBlockSize, '\0');
  return bytes;
}

console::DiskName nameOf(const std::string& typed) { return label::labelNamed(typed)->disk; }

std::string fileOn(const MemoryDisk& disk, const std::string& host) {
  const testing_support::Bytes& bytes = disk.files.at(host);
  return std::string(bytes.begin(), bytes.end());
}

class LabelFileTest : public testing::Test {
 protected:
  MemoryDisk disk;
};

TEST_F(LabelFileTest, ALabelIsSavedAsItsFiveLinesInTheOrderOfTheFields) {
  label::saveLabel(disk, nameOf("SMITH"), {"John Smith", "1 Elm St", "Town", "", "555"});
  EXPECT_EQ(fileOn(disk, "SMITH.TGW"), oneBlockFile({"John Smith", "1 Elm St", "Town", "", "555"}));
  EXPECT_EQ(disk.temporaries(), 0u);
}

struct RoundTrip {
  const char* name;
  LabelRecord label;
};

void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

class LabelRoundTrip : public LabelFileTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(LabelRoundTrip, WhatIsSavedIsReadBackFieldForField) {
  const LabelRecord& saved = GetParam().label;
  label::saveLabel(disk, nameOf("ROUND"), saved);
  const LabelRecord read = label::loadLabel(disk, nameOf("ROUND"));
  EXPECT_EQ(read, saved);
}

std::string everyByteAFieldHolds() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    if (label::kBytesNoFieldHolds.find(static_cast<char>(b)) == std::string_view::npos) bytes += static_cast<char>(b);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelRoundTrip,
    testing::Values(RoundTrip{"Empty", {}},
                    RoundTrip{"EveryByte",
                              {everyByteAFieldHolds().substr(0, 100), everyByteAFieldHolds().substr(100), "", "", "x"}},
                    // A field of the longest length, right before its line end, in each place.
                    RoundTrip{"FullFirst", {std::string(label::kLongestField, 'W'), "b", "c", "d", "e"}},
                    RoundTrip{"FullPhone", {"a", "b", "c", "d", std::string(label::kLongestField, 'W')}},
                    RoundTrip{"AllFull", {std::string(label::kLongestField, '1'), std::string(label::kLongestField, '2'),
                                          std::string(label::kLongestField, '3'), std::string(label::kLongestField, '4'),
                                          std::string(label::kLongestField, '5')}}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  std::string bytes;
  LabelRecord expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class LabelReading : public LabelFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(LabelReading, FileFormsTheReadingTakes) {
  disk.add("FORM.TGW", GetParam().bytes);
  EXPECT_EQ(label::loadLabel(disk, nameOf("FORM")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LabelReading,
    testing::Values(
        // Four lines: a label without a phone.
        ReadCase{"FourLines", "a\r\nb\r\nc\r\nd\r\n\x1a", {"a", "b", "c", "d", ""}},
        // No closing 26: the file's physical end ends the data.
        ReadCase{"NoClosing26", "a\r\nb\r\nc\r\nd\r\ne\r\n", {"a", "b", "c", "d", "e"}},
        // Lines past the fifth are left unread.
        ReadCase{"SixLines", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n\x1a", {"a", "b", "c", "d", "e"}},
        // The phone without its line end, then the 26.
        ReadCase{"PhoneWithoutLineEnd", "a\r\nb\r\nc\r\nd\r\ne\x1a", {"a", "b", "c", "d", "e"}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(LabelFileTest, AShortFileRaises62AndKeepsTheFieldsReadBeforeIt) {
  disk.add("SHORT.TGW", "one\r\ntwo\r\n\x1a");
  EXPECT_EQ(errorOf([&] { label::loadLabel(disk, nameOf("SHORT")); }), kInputPastEnd);

  // Read in place, as the program's open question reads it: the fields before the failure
  // are the file's, the phone is emptied, the rest keep what they held.
  console::SequentialReader file(disk, console::kCurrentDrive, "SHORT.TGW");
  LabelRecord label{"old 1", "old 2", "old 3", "old 4", "old phone"};
  EXPECT_EQ(errorOf([&] { label::readLabel(file, label); }), kInputPastEnd);
  EXPECT_EQ(label, (LabelRecord{"one", "two", "old 3", "old 4", ""}));
}

TEST_F(LabelFileTest, AMissingFileIsNotFound) {
  EXPECT_EQ(errorOf([&] { label::loadLabel(disk, nameOf("NONE")); }), kFileNotFound);
}

TEST_F(LabelFileTest, AFailedSaveLeavesTheFileOfThatNameAsItWas) {
  const std::string old = oneBlockFile({"old"});
  disk.add("KEEP.TGW", old);
  disk.writeErr = ENOSPC;
  EXPECT_EQ(errorOf([&] { label::saveLabel(disk, nameOf("KEEP"), {"new", "", "", "", ""}); }), kDiskFull);
  EXPECT_EQ(fileOn(disk, "KEEP.TGW"), old);
  EXPECT_EQ(disk.temporaries(), 0u);
}

TEST_F(LabelFileTest, ASaveUnderANewNameGivesWayToAFileThatTookIt) {
  disk.add("TAKEN.TGW", "theirs");
  EXPECT_EQ(errorOf([&] { label::saveLabel(disk, nameOf("TAKEN"), {"mine", "", "", "", ""}, console::SaveMode::NewName); }),
            kFileExists);
  EXPECT_EQ(fileOn(disk, "TAKEN.TGW"), "theirs");
  EXPECT_EQ(disk.temporaries(), 0u);
  label::saveLabel(disk, nameOf("TAKEN"), {"mine", "", "", "", ""}, console::SaveMode::Replace);
  EXPECT_EQ(fileOn(disk, "TAKEN.TGW"), oneBlockFile({"mine", "", "", "", ""}));
}

struct FieldCase {
  const char* name;
  std::string text;
  label::FieldFault fault;
  const char* words;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class FieldCheck : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldCheck, TheFaultAndItsWords) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(label::fieldFault(c.text), c.fault);
  EXPECT_EQ(label::faultWords(c.fault, c.text), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldCheck,
    testing::Values(
        FieldCase{"Plain", "Smith, John", label::FieldFault::None, ""},
        FieldCase{"ControlCodes", "\x1b" "E\x0f\x07", label::FieldFault::None, ""},
        FieldCase{"FullLength", std::string(label::kLongestField, 'x'), label::FieldFault::None, ""},
        FieldCase{"Return", "a\rb", label::FieldFault::LineBreak, "holds a line break"},
        FieldCase{"LineFeed", "a\n", label::FieldFault::LineBreak, "holds a line break"},
        FieldCase{"EndOfFile", "a\x1a", label::FieldFault::EndOfFile, "holds the byte 26, which ends a label file"},
        FieldCase{"Nul", std::string("a\0b", 3), label::FieldFault::NulByte, "holds a NUL byte"},
        // The first byte a field cannot hold names the fault, before the length.
        FieldCase{"NulBeforeReturn", std::string("\0\r", 2), label::FieldFault::NulByte, "holds a NUL byte"},
        FieldCase{"LongWithLineFeed", std::string(label::kLongestField, 'x') + "\n", label::FieldFault::LineBreak,
                  "holds a line break"},
        FieldCase{"OneByteTooLong", std::string(label::kLongestField + 1, 'x'), label::FieldFault::TooLong,
                  "is 256 bytes long; 255 is the most"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}  // namespace
