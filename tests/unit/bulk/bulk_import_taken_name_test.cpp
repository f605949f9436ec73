// An import whose names are taken by someone else after it looked at the directory: another
// import into the same folder makes the file just before this one writes it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "bulk/label_import.h"
#include "console/posix/posix_disk.h"
#include "tests/support/non_regular_files.h"
#include "tests/unit/bulk/bulk_fixture.h"

namespace {

using bulk_testing::labelFile;
using console::DiskResult;

// The real disk, where the files named in `takenOnCreate` are made by "another program" at
// the moment this one starts to write them.
class TakingDisk final : public console::Disk {
 public:
  using Take = std::function<void(const std::string& path)>;
  // By default the other program writes a label file of its own there.
  TakingDisk(console::Disk& disk, std::string directory, std::set<std::string> takenOnCreate,
             Take take = [](const std::string& path) {
               std::ofstream(path, std::ios::binary) << labelFile({"theirs"});
             })
      : disk_(disk), directory_(std::move(directory)), taken_(std::move(takenOnCreate)), take_(std::move(take)) {}

  DiskResult<Handle> openForReading(int drive, const std::string& host) override {
    return disk_.openForReading(drive, host);
  }
  DiskResult<std::size_t> readBlock(Handle file, console::Block block) override { return disk_.readBlock(file, block); }
  void closeReading(Handle file) override { disk_.closeReading(file); }
  DiskResult<Handle> createTemporary(int drive, const std::string& host, console::SaveMode mode) override {
    if (taken_.erase(host) != 0) take_(directory_ + "/" + host);
    return disk_.createTemporary(drive, host, mode);
  }
  int writeBlock(Handle file, console::ConstBlock block) override { return disk_.writeBlock(file, block); }
  int sync(Handle file) override { return disk_.sync(file); }
  int renameOver(Handle file) override { return disk_.renameOver(file); }
  void removeTemporary(Handle file) override { disk_.removeTemporary(file); }
  DiskResult<console::FileKind> inspect(int drive, const std::string& host) override { return disk_.inspect(drive, host); }
  int remove(int drive, const std::string& host) override { return disk_.remove(drive, host); }
  DiskResult<std::vector<console::DirEntry>> list(int drive) override { return disk_.list(drive); }

 private:
  console::Disk& disk_;
  std::string directory_;
  std::set<std::string> taken_;
  Take take_;
};

struct TakenCase {
  const char* name;
  bool replace;
  std::set<std::string> before;  // files there before the import
  std::set<std::string> taken;   // files made while it runs
  std::map<std::string, std::string> expected;  // each file afterwards: its line 1, or "theirs"
  const char* summary;
};

void PrintTo(const TakenCase& c, std::ostream* out) { *out << c.name; }

class TakenNameTest : public bulk_testing::BulkTest, public testing::WithParamInterface<TakenCase> {};

TEST_P(TakenNameTest, ANameTakenAtTheMomentOfWritingGetsTheNextVariant) {
  const TakenCase& c = GetParam();
  for (const std::string& name : c.before) writeFile(name, labelFile({"old"}));
  console::PosixDisk posix(directory_.c_str());
  TakingDisk disk(posix, directory_, c.taken);
  std::istringstream in("name,line1\nSMITH,mine 1\nSMITH,mine 2\nJONES,mine 3\n");
  std::ostringstream out, err;
  bulk::ImportOptions options;
  options.replace = c.replace;
  EXPECT_EQ(bulk::importCsv(in, "labels.csv", options, disk, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(), std::string(c.summary) + "\n");
  // The other program's files are as it made them.
  std::map<std::string, std::string> expected;
  for (const auto& [name, who] : c.expected) {
    expected[name] = who == "theirs" ? labelFile({"theirs"}) : labelFile({who, "", "", "", ""});
  }
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Imports, TakenNameTest,
    testing::Values(
        TakenCase{"a new name", false, {}, {"SMITH.TGW"},
                  {{"SMITH.TGW", "theirs"}, {"SMITH2.TGW", "mine 1"}, {"SMITH3.TGW", "mine 2"}, {"JONES.TGW", "mine 3"}},
                  "3 labels written (2 under a numbered name), 0 rows refused"},
        TakenCase{"a variant as well", false, {}, {"SMITH.TGW", "SMITH3.TGW"},
                  {{"SMITH.TGW", "theirs"}, {"SMITH2.TGW", "mine 1"}, {"SMITH3.TGW", "theirs"}, {"SMITH4.TGW", "mine 2"},
                   {"JONES.TGW", "mine 3"}},
                  "3 labels written (2 under a numbered name), 0 rows refused"},
        // With --replace only a file that was there at the start is replaced.
        TakenCase{"replacing", true, {"SMITH.TGW"}, {"JONES.TGW"},
                  {{"SMITH.TGW", "mine 1"}, {"SMITH2.TGW", "mine 2"}, {"JONES.TGW", "theirs"}, {"JONES2.TGW", "mine 3"}},
                  "3 labels written (2 under a numbered name, 1 replacing a file), 0 rows refused"}),
    [](const testing::TestParamInfo<TakenCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// With --replace, a file there at the start that is something else by the time its label is
// written (another program put a FIFO or a folder in its place) is passed over as one there
// from the start is: the label goes to the next numbered name and the import goes on.
using ReplacedMeanwhileTest = bulk_testing::BulkTest;

TEST_F(ReplacedMeanwhileTest, AFileToReplaceThatIsNoFileByThenIsPassedOver) {
  for (const testing_support::NonRegular kind : {testing_support::NonRegular::Fifo, testing_support::NonRegular::Folder}) {
    SCOPED_TRACE(nameOf(kind));
    clearDirectory();
    writeFile("SMITH.TGW", labelFile({"old"}));
    console::PosixDisk posix(directory_.c_str());
    TakingDisk disk(posix, directory_, {"SMITH.TGW"}, [kind](const std::string& path) {
      std::filesystem::remove(path);
      ASSERT_TRUE(testing_support::makeNonRegular(path, kind));
    });
    std::istringstream in("name,line1\nSMITH,mine 1\nSMITH,mine 2\nJONES,mine 3\n");
    std::ostringstream out, err;
    bulk::ImportOptions options;
    options.replace = true;
    EXPECT_EQ(bulk::importCsv(in, "labels.csv", options, disk, out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "3 labels written (2 under a numbered name, 1 passing over what is not a regular file), "
                         "0 rows refused\n");
    EXPECT_TRUE(testing_support::isStill(directory_ + "/SMITH.TGW", kind));
    std::filesystem::remove_all(directory_ + "/SMITH.TGW");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"SMITH2.TGW", labelFile({"mine 1", "", "", "", ""})},
                                                           {"SMITH3.TGW", labelFile({"mine 2", "", "", "", ""})},
                                                           {"JONES.TGW", labelFile({"mine 3", "", "", "", ""})}}));
  }
}

}  // namespace
