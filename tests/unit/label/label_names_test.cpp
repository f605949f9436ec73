// Label file names: what a typed name stands for, and the label files of a directory.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/error_numbers.h"
#include "label/label_names.h"
#include "tests/support/memory_disk.h"
#include "tests/support/raised_error.h"

namespace {

struct NameCase {
  const char* name;
  std::string typed;
  std::optional<std::string> host;  // the label file it stands for; nothing for none
  std::string asTyped;              // the name field as typed again
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class LabelNamed : public testing::TestWithParam<NameCase> {};

TEST_P(LabelNamed, ATypedNameStandsForALabelFileOfTheDirectoryOrForNone) {
  const NameCase& c = GetParam();
  const std::optional<label::LabelName> name = label::labelNamed(c.typed);
  ASSERT_EQ(name.has_value(), c.host.has_value());
  if (!name) return;
  EXPECT_EQ(name->host, *c.host);
  EXPECT_EQ(name->typed, c.asTyped);
  // Typed again, the name comes back to the same file.
  const std::optional<label::LabelName> again = label::labelNamed(name->typed);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->disk, name->disk);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LabelNamed,
    testing::Values(NameCase{"Plain", "SMITH", "SMITH.TGW", "SMITH"},
                    NameCase{"WithItsExtension", "SMITH.TGW", "SMITH.TGW", "SMITH"},
                    NameCase{"CaseKept", "Smith", "Smith.TGW", "Smith"},
                    NameCase{"EightBytes", "ABCDEFGH", "ABCDEFGH.TGW", "ABCDEFGH"},
                    NameCase{"NineBytes", "ABCDEFGHI", std::nullopt, ""},
                    NameCase{"AnotherExtension", "SMITH.TXT", std::nullopt, ""},
                    NameCase{"Empty", "", std::nullopt, ""},
                    NameCase{"ADrive", "A:SMITH", std::nullopt, ""},
                    NameCase{"ADevice", "LPT1:", std::nullopt, ""},
                    NameCase{"AFolder", "a/b", std::nullopt, ""}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(LabelFilesIn, TheLabelFilesOfTheDirectoryInItsOrder) {
  testing_support::MemoryDisk disk;
  disk.add("ZED.TGW", "");
  disk.add("NOTES.TXT", "");
  disk.addOther("FOLDER.TGW");
  disk.add("TOOLONGNAME.TGW", "");  // its name converts to another file's, so it cannot be opened
  disk.add("abc.TGW", "");
  std::vector<std::string> hosts;
  for (const label::LabelName& name : label::labelFilesIn(disk)) hosts.push_back(name.host);
  EXPECT_EQ(hosts, (std::vector<std::string>{"ZED.TGW", "abc.TGW"}));
}

TEST(LabelFilesIn, ADirectoryThatCannotBeReadRaisesItsError) {
  testing_support::MemoryDisk disk;
  disk.add("ZED.TGW", "");
  disk.listErr = EIO;
  EXPECT_EQ(testing_support::errorOf([&] { label::labelFilesIn(disk); }), console::errors::kMediaError);
}

}  // namespace
