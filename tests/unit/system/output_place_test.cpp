// Where an output is put: beside a regular file or a free name, renamed over it when whole;
// in place of anything else, which a rename never replaces.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "system/output_place.h"
#include "tests/support/needs.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::NonRegular;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class NonRegularOutput : public testing::TestWithParam<NonRegular> {
 protected:
  testing_support::TemporaryFolder folder_{"tagwell-output"};
};

// Whatever is not a regular file stays as it was, by its own name and through a link to it;
// the finished file waits under its temporary name for the caller to remove.
TEST_P(NonRegularOutput, IsWrittenInPlaceAndNeverRenamedOver) {
  const fs::path target = folder_ / "out";
  if (!testing_support::makeNonRegular(target, GetParam())) TAGWELL_NEEDS("cannot make a " << nameOf(GetParam()));
  fs::create_symlink("out", folder_ / "link");
  for (const char* name : {"out", "link"}) {
    const fs::path path = folder_ / name;
    EXPECT_EQ(host::placementOf(AT_FDCWD, path.c_str()), host::Placement::InPlace) << name;
    std::ofstream(folder_ / "done", std::ios::binary) << "whole";
    EXPECT_EQ(host::renameOverFile(AT_FDCWD, (folder_ / "done").c_str(), path.c_str()), host::kNotARegularFile) << name;
    EXPECT_TRUE(testing_support::isStill(target, GetParam())) << name;
    EXPECT_EQ(contents(folder_ / "done"), "whole") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NonRegularOutput, testing::ValuesIn(testing_support::kEveryNonRegular),
                         [](const testing::TestParamInfo<NonRegular>& info) { return testNameOf(info.param); });

// A name of an open descriptor leads to a regular file here, but replacing it would replace
// the link (/dev/stdout itself): its file is written in place, whichever way it is named.
TEST(OutputPlace, ANameOfADescriptorIsWrittenInPlace) {
  testing_support::TemporaryFolder folder("tagwell-output");
  std::ofstream(folder / "real", std::ios::binary) << "real";
  const int fd = ::open((folder / "real").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string number = std::to_string(fd);
  fs::create_symlink("/proc/self/fd/" + number, folder / "stdout");  // as /dev/stdout is
  fs::create_symlink("/proc/self/fd", folder / "fd");                // as /dev/fd is
  fs::create_symlink("stdout", folder / "again");
  for (const fs::path& name : {folder / "stdout", folder / "fd" / number, folder / "again",
                               fs::path("/proc/self/fd/" + number)}) {
    EXPECT_EQ(host::placementOf(AT_FDCWD, name.c_str()), host::Placement::InPlace) << name;
  }
  std::ofstream(folder / "done", std::ios::binary) << "whole";
  EXPECT_EQ(host::renameOverFile(AT_FDCWD, (folder / "done").c_str(), (folder / "stdout").c_str()),
            host::kNotARegularFile);
  EXPECT_TRUE(fs::is_symlink(folder / "stdout"));
  EXPECT_EQ(contents(folder / "real"), "real");
  ::close(fd);
}

// A regular file, a free name and a link to nothing are replaced whole; the name is looked at
// relative to the directory given.
TEST(OutputPlace, ARegularFileAFreeNameOrALinkToNothingIsReplaced) {
  testing_support::TemporaryFolder folder("tagwell-output");
  std::ofstream(folder / "old", std::ios::binary) << "old";
  fs::create_symlink("nowhere", folder / "dangling");
  const int directory = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  for (const char* name : {"old", "free", "dangling"}) {
    EXPECT_EQ(host::placementOf(directory, name), host::Placement::Beside) << name;
    std::ofstream(folder / "done", std::ios::binary) << name;
    EXPECT_EQ(host::renameOverFile(directory, "done", name), 0) << name;
    EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
    EXPECT_EQ(contents(folder / name), name);
    EXPECT_FALSE(fs::exists(folder / "done")) << name;
  }
  std::ofstream(folder / "done", std::ios::binary) << "x";
  EXPECT_EQ(host::renameOverFile(directory, "done", "missing/x"), ENOENT) << "the rename's own failure";
  ::close(directory);
}

}  // namespace
