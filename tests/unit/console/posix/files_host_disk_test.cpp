// The text files and the directory on the real disk: files in a fresh temporary current
// directory, names that must not reach outside it, files that are not files, and full and
// write-protected disks on a small tmpfs of their own.

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/host_errors.h"
#include "console/directory.h"
#include "console/posix/posix_disk.h"
#include "console/text_file.h"
#include "tests/support/needs.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/console/files_fakes.h"

// Every flush the program asks for is noted (what was flushed) before it goes on to the
// system's own fsync.
struct Flush {
  bool directory = false;
  ino_t inode = 0;
  friend bool operator==(const Flush&, const Flush&) = default;
};
std::vector<Flush> flushes;

extern "C" int fsync(int fd) {
  using Call = int (*)(int);
  static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fsync"));
  struct stat st {};
  if (::fstat(fd, &st) == 0) flushes.push_back(Flush{S_ISDIR(st.st_mode), st.st_ino});
  return real(fd);
}

namespace {

namespace fs = std::filesystem;
using console::Text;
using files_test::Bytes;
using files_test::bytesOf;
using files_test::errorOf;
using files_test::namesIn;
using files_test::readHostFile;
using files_test::writeHostFile;

const std::vector<Text> kLabel = {"John Smith", "1 Main St", "Springfield", "IL 62701", "555-1234"};

Bytes labelBytes(const std::vector<Text>& lines) {
  Text data;
  for (const Text& line : lines) data += line + "\r\n";
  data += '\x1a';
  Bytes bytes = bytesOf(data);
  bytes.resize((bytes.size() + 127) / 128 * 128, 0);
  return bytes;
}

// Every path below a directory, so that a test can see that nothing appeared anywhere.
std::vector<std::string> treeOf(const fs::path& dir) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The program's file pieces over the real disk of the current directory.
struct HostFiles {
  explicit HostFiles(console::PosixDisk::Temporaries temporaries = console::PosixDisk::Temporaries::UnnamedWherePossible,
                     console::PosixDisk::NewFiles newFiles = console::PosixDisk::NewFiles::MadeWhenAsked)
      : disk(".", temporaries, newFiles) {}

  console::PosixDisk disk;
  files_test::Console con;
  console::TextFile files{disk, con.screen, con.keyboard, con.printers()};
  console::Directory directory{disk, con.screen, files};

  void save(const Text& name, const std::vector<Text>& lines) {
    files.openForWriting(1, name);
    for (const Text& line : lines) files.writeLine(1, line);
    files.closeAll();
  }
  std::vector<Text> read(const Text& name, int count) {
    std::vector<Text> lines;
    files.openForReading(1, name);
    for (int i = 0; i < count; ++i) lines.push_back(files.readLine(1));
    files.closeAll();
    return lines;
  }
};

class HostDiskTest : public testing::Test {
 protected:
  files_test::TemporaryCwd cwd;
  HostFiles host;
};

TEST_F(HostDiskTest, ALabelIsSavedAsOneBlockAndReadBack) {
  host.save("LABEL.TGW", kLabel);
  EXPECT_EQ(readHostFile(cwd.path() / "LABEL.TGW"), labelBytes(kLabel));
  EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"LABEL.TGW"}) << "no temporary file is left";
  EXPECT_EQ(host.read("LABEL.TGW", 5), kLabel);
}

TEST_F(HostDiskTest, HostNamesKeepLetterCaseAndTheCodePageCharacters) {
  host.save("smith.TGW", {"a"});
  host.save("caf\x82.TGW", {"b"});
  host.save("SMITH.TGW", {"c"});
  EXPECT_EQ(namesIn(cwd.path()), (std::vector<std::string>{"SMITH.TGW", "caf\xc3\xa9.TGW", "smith.TGW"}));
  EXPECT_EQ(host.read("caf\x82.TGW", 1), std::vector<Text>{"b"});
  host.directory.list("*.TGW");
  const Text row = host.con.screen.rowText(1);
  for (const Text entry : {"smith   .TGW", "caf\x82    .TGW", "SMITH   .TGW"}) {
    EXPECT_NE(row.find(entry), Text::npos) << entry;
  }
}

using Temporaries = console::PosixDisk::Temporaries;

std::string kindName(const testing::TestParamInfo<Temporaries>& info) {
  return info.param == Temporaries::Named ? "Named" : "Unnamed";
}

// Both kinds of temporary file: unnamed where the file system has them (as here), and the
// named ones of file systems without.
class TemporaryKindTest : public testing::TestWithParam<Temporaries> {
 protected:
  files_test::TemporaryCwd cwd;
  HostFiles host{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryKindTest, testing::Values(Temporaries::UnnamedWherePossible, Temporaries::Named),
                         kindName);

TEST_P(TemporaryKindTest, WhileSavingTheOldFileStaysAndTheTemporaryFileIsHidden) {
  writeHostFile(cwd.path() / "OLD.TGW", labelBytes({"old"}));
  host.files.openForWriting(1, "OLD.TGW");
  host.files.writeLine(1, Text(300, 'n'));  // two blocks already in the temporary file
  const std::vector<std::string> names = namesIn(cwd.path());
  if (GetParam() == Temporaries::Named) {
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(console::PosixDisk::kTemporaryPrefix, 0), 0u) << names[0];
  } else {
    EXPECT_EQ(names, std::vector<std::string>{"OLD.TGW"}) << "an unnamed temporary file has no name to show";
  }
  EXPECT_EQ(readHostFile(cwd.path() / "OLD.TGW"), labelBytes({"old"}));
  host.directory.list("*.TGW");
  EXPECT_EQ(host.con.screen.rowText(1), "OLD     .TGW" + Text(68, ' '));
  host.files.abandonAll();
  EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"OLD.TGW"});
  EXPECT_EQ(readHostFile(cwd.path() / "OLD.TGW"), labelBytes({"old"}));
  host.save("OLD.TGW", {"new"});
  EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"OLD.TGW"});
  EXPECT_EQ(readHostFile(cwd.path() / "OLD.TGW"), labelBytes({"new"}));
}

// Temporary files left by saves that were killed go at the next start and the next save; a
// temporary file that another copy of the program is saving into right now (it holds its
// lock) stays, and so does anything of that name that is not a regular file.
TEST_P(TemporaryKindTest, AbandonedTemporaryFilesGoAndOnesInUseStay) {
  const std::string prefix = console::PosixDisk::kTemporaryPrefix;
  const fs::path abandoned = cwd.path() / (prefix + "0badf00d");
  const fs::path inUse = cwd.path() / (prefix + "5ca1ab1e");
  writeHostFile(abandoned, labelBytes({"killed"}));
  writeHostFile(inUse, labelBytes({"saving"}));
  fs::create_directory(cwd.path() / (prefix + "dir"));
  fs::create_symlink("nowhere", cwd.path() / (prefix + "link"));
  ASSERT_EQ(::mkfifo((cwd.path() / (prefix + "fifo")).c_str(), 0600), 0);
  const int holder = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::vector<std::string> others = {prefix + "dir", prefix + "fifo", prefix + "link"};

  {
    console::PosixDisk started(".", GetParam());
    EXPECT_FALSE(fs::exists(abandoned)) << "the next start removes it";
    EXPECT_TRUE(fs::exists(inUse));
  }
  writeHostFile(abandoned, labelBytes({"killed again"}));
  host.save("X.TGW", {"x"});
  EXPECT_FALSE(fs::exists(abandoned)) << "the next save removes it";
  EXPECT_EQ(readHostFile(inUse), labelBytes({"saving"}));

  ::close(holder);  // that copy was killed too
  host.save("Y.TGW", {"y"});
  std::vector<std::string> left = others;
  left.insert(left.end(), {"X.TGW", "Y.TGW"});
  std::sort(left.begin(), left.end());
  EXPECT_EQ(namesIn(cwd.path()), left);
}

// Two copies of the program saving in the same directory at the same time: neither takes
// the other's temporary file for abandoned, and both saves arrive whole.
TEST_P(TemporaryKindTest, TwoCopiesSavingAtOnceKeepEachOthersTemporaryFiles) {
  host.files.openForWriting(1, "FIRST.TGW");
  host.files.writeLine(1, Text(300, 'f'));
  {
    HostFiles second{GetParam()};
    second.save("SECOND.TGW", {"second"});
  }
  host.files.writeLine(1, "end");
  host.files.closeAll();
  EXPECT_EQ(host.read("FIRST.TGW", 2), (std::vector<Text>{Text(255, 'f'), Text(45, 'f')}));
  EXPECT_EQ(namesIn(cwd.path()), (std::vector<std::string>{"FIRST.TGW", "SECOND.TGW"}));
}

// The file is flushed before its rename, and the directory after it, so that after a power
// cut the name leads to the whole new file.
TEST_P(TemporaryKindTest, TheFileAndThenTheDirectoryAreFlushed) {
  writeHostFile(cwd.path() / "A.TGW", labelBytes({"old"}));
  flushes.clear();
  host.save("A.TGW", kLabel);
  struct stat file {};
  struct stat directory {};
  ASSERT_EQ(::stat((cwd.path() / "A.TGW").c_str(), &file), 0);
  ASSERT_EQ(::stat(cwd.path().c_str(), &directory), 0);
  EXPECT_EQ(flushes, (std::vector<Flush>{{false, file.st_ino}, {true, directory.st_ino}}));
}

// --- saves under a name that must be new, as an import writes its labels ---

// The file takes its name only when whole: until then the name is free, and nothing but a
// hidden temporary file (where there are no unnamed files) is there. Nothing is flushed.
TEST_P(TemporaryKindTest, ANewNameAppearsOnlyWhenTheFileIsWhole) {
  flushes.clear();
  host.files.openForWriting(1, "NEW.TGW", console::SaveMode::NewName);
  host.files.writeLine(1, Text(300, 'n'));  // two blocks written already
  for (const std::string& name : namesIn(cwd.path())) {
    EXPECT_EQ(name.rfind(console::PosixDisk::kTemporaryPrefix, 0), 0u) << name;
  }
  host.files.writeLine(1, "end");
  host.files.closeAll();
  EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"NEW.TGW"});
  EXPECT_EQ(host.read("NEW.TGW", 2), (std::vector<Text>{Text(255, 'n'), Text(45, 'n')}));
  EXPECT_EQ(flushes, std::vector<Flush>{});
}

// A name another program takes while the file is written: the save fails with 58, that
// program's file stays as it made it, and the file saved leaves nothing behind.
TEST_P(TemporaryKindTest, ANewNameTakenMeanwhileFailsAndReplacesNothing) {
  struct Taker {
    const char* name;
    std::function<void(const fs::path&)> take;
  };
  const std::vector<Taker> takers = {
      {"a file", [](const fs::path& p) { writeHostFile(p, labelBytes({"theirs"})); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
  };
  for (const Taker& taker : takers) {
    SCOPED_TRACE(taker.name);
    const fs::path target = cwd.path() / "RACE.TGW";
    host.files.openForWriting(1, "RACE.TGW", console::SaveMode::NewName);
    host.files.writeLine(1, "mine");
    taker.take(target);
    EXPECT_EQ(errorOf([&] { host.files.closeAll(); }), 58);
    host.files.abandonAll();
    EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"RACE.TGW"});
    if (fs::is_regular_file(fs::symlink_status(target))) {
      EXPECT_EQ(readHostFile(target), labelBytes({"theirs"}));
    }
    // The number is free again for the next name.
    host.save("OTHER.TGW", {"mine"});
    EXPECT_EQ(host.read("OTHER.TGW", 1), std::vector<Text>{"mine"});
    fs::remove_all(target);
    fs::remove(cwd.path() / "OTHER.TGW");
  }
}

// A folder, a pipe, a socket or a device put at the name while the label was written is never
// replaced: the save fails as its end fails over a folder (a device I/O error), and leaves it as
// it is; the next save of that name is refused at its start as for any name that is no file.
TEST_P(TemporaryKindTest, WhatIsNotAFilePutAtTheNameMeanwhileStays) {
  bool deviceMade = false;
  for (const testing_support::NonRegular kind : testing_support::kEveryNonRegular) {
    SCOPED_TRACE(nameOf(kind));
    const fs::path target = cwd.path() / "RACE.TGW";
    writeHostFile(target, labelBytes({"old"}));
    host.files.openForWriting(1, "RACE.TGW");
    host.files.writeLine(1, "mine");
    fs::remove(target);
    if (!testing_support::makeNonRegular(target, kind)) {
      host.files.abandonAll();
      continue;
    }
    deviceMade = deviceMade || kind == testing_support::NonRegular::NullDevice;
    EXPECT_EQ(errorOf([&] { host.files.closeAll(); }), 57);
    host.files.abandonAll();
    EXPECT_TRUE(testing_support::isStill(target, kind));
    EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"RACE.TGW"}) << "nothing left beside it";
    EXPECT_EQ(errorOf([&] { host.files.openForWriting(1, "RACE.TGW"); }), 67) << "nor replaced by the next save";
    host.files.abandonAll();
    fs::remove_all(target);
  }
  if (!deviceMade) TAGWELL_NEEDS("cannot make a device node");
}

// A user without privileges saves new names too: the unnamed file is linked in by the way the
// system allows that user, and a name taken meanwhile still fails.
TEST_F(HostDiskTest, AnOrdinaryUserSavesNewNames) {
  if (::geteuid() != 0) TAGWELL_NEEDS("only root can become another user for this test");
  if (HasFatalFailure() || IsSkipped()) return;
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chmod(cwd.path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
    HostFiles user;
    user.save("MINE.TGW", {"mine"});
    user.files.openForWriting(1, "MINE.TGW", console::SaveMode::NewName);
    user.files.writeLine(1, "again");
    if (errorOf([&] { user.files.closeAll(); }) != 58) ::_exit(11);
    user.files.abandonAll();
    user.files.openForWriting(1, "NEW.TGW", console::SaveMode::NewName);
    user.files.writeLine(1, "new");
    user.files.closeAll();
    ::_exit(user.read("NEW.TGW", 1) == std::vector<Text>{"new"} && user.read("MINE.TGW", 1) == std::vector<Text>{"mine"}
                ? 0
                : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: cannot become nobody, 11: a taken name was not refused, 12: wrong files";
  EXPECT_EQ(namesIn(cwd.path()), (std::vector<std::string>{"MINE.TGW", "NEW.TGW"}));
  struct stat st {};
  ASSERT_EQ(::stat((cwd.path() / "NEW.TGW").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
}

// A new name's temporary file left by a killed program goes at the next start, as any other.
TEST_F(HostDiskTest, ANewNameSaveKilledLeavesNothingAfterTheNextStart) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HostFiles killed{Temporaries::Named};
    killed.files.openForWriting(1, "CUT.TGW", console::SaveMode::NewName);
    killed.files.writeLine(1, Text(300, 'c'));
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = namesIn(cwd.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(console::PosixDisk::kTemporaryPrefix, 0), 0u) << left[0];
  console::PosixDisk next(".");
  EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{});
}

TEST_F(HostDiskTest, AReplacedFileKeepsItsModeANewOneFollowsTheUmask) {
  writeHostFile(cwd.path() / "OLD.TGW", "old");
  ASSERT_EQ(::chmod((cwd.path() / "OLD.TGW").c_str(), 0604), 0);
  const mode_t previous = ::umask(027);
  host.save("OLD.TGW", {"new"});
  host.save("NEW.TGW", {"new"});
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat((cwd.path() / "OLD.TGW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(::stat((cwd.path() / "NEW.TGW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readHostFile(cwd.path() / "OLD.TGW"), labelBytes({"new"}));
}

// Saving over a name takes the owner and mode from the old file only when it is a regular
// file of the directory, and never a set-user-ID or set-group-ID bit; over a symbolic link
// the new file is the user's own, with the umask, and the link's target is left as it was.
// Where the test runs as root, the old file or the link's target belongs to another user, so
// the program runs as a user other than their owner.
struct InheritCase {
  const char* name;
  bool overLink;
  mode_t oldMode;
  mode_t newMode;  // with the umask 027
  bool othersOwner;  // the new file keeps the other user as its owner (where root may)
};

void PrintTo(const InheritCase& c, std::ostream* out) { *out << c.name; }

class InheritTest : public HostDiskTest, public testing::WithParamInterface<InheritCase> {};

TEST_P(InheritTest, OwnerAndModeComeOnlyFromARegularOldFile) {
  const InheritCase& c = GetParam();
  constexpr uid_t kOther = 65534;
  const bool root = ::geteuid() == 0;
  fs::create_directory(cwd.path() / "elsewhere");
  const fs::path target = cwd.path() / "elsewhere" / "theirs";
  const fs::path old = c.overLink ? target : cwd.path() / "X.TGW";
  writeHostFile(old, labelBytes({"theirs"}));
  if (root) {
    ASSERT_EQ(::chown(old.c_str(), kOther, kOther), 0);
  }
  ASSERT_EQ(::chmod(old.c_str(), c.oldMode), 0);
  if (c.overLink) {
    fs::create_symlink("elsewhere/theirs", cwd.path() / "X.TGW");
    if (root) {
      ASSERT_EQ(::lchown((cwd.path() / "X.TGW").c_str(), kOther, kOther), 0);
    }
  }
  const mode_t previous = ::umask(027);
  host.save("X.TGW", {"new"});
  ::umask(previous);

  struct stat st {};
  ASSERT_EQ(::lstat((cwd.path() / "X.TGW").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, c.newMode);
  EXPECT_EQ(st.st_uid, root && c.othersOwner ? kOther : ::geteuid());
  EXPECT_EQ(readHostFile(cwd.path() / "X.TGW"), labelBytes({"new"}));
  if (c.overLink) {
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.oldMode) << "the target keeps its mode";
    EXPECT_EQ(st.st_uid, root ? kOther : ::geteuid());
    EXPECT_EQ(readHostFile(target), labelBytes({"theirs"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InheritTest,
    testing::Values(InheritCase{"ARegularFileHandsOnOwnerAndMode", false, 0604, 0604, true},
                    InheritCase{"SetUserIdIsNeverHandedOn", false, 04755, 0755, true},
                    InheritCase{"SetGroupIdIsNeverHandedOn", false, 02775, 0775, true},
                    InheritCase{"ALinkHandsOnNothing", true, 04777, 0640, false},
                    InheritCase{"ALinkToAPlainFileHandsOnNothing", true, 0604, 0640, false}),
    [](const testing::TestParamInfo<InheritCase>& info) { return std::string(info.param.name); });

TEST_F(HostDiskTest, TypedNamesNeverReachOutsideTheCurrentDirectory) {
  fs::create_directory(cwd.path() / "sub");
  fs::create_directory(cwd.path() / "a");
  writeHostFile(cwd.path() / "sub" / "y.TGW", "inside\r\n");
  writeHostFile(cwd.path() / "b", "b\r\n");
  const bool outsideWasThere = fs::exists("/tmp/q1.TGW");
  const std::vector<std::string> before = treeOf(cwd.path());
  struct PathCase {
    Text typed;
    int writing;
    int reading;
    int removing;
  };
  const PathCase cases[] = {
      {"sub/y.TGW", 67, 53, 53},   {"a/b.TGW", 67, 53, 53}, {"a/../b", 67, 53, 53},
      {"/tmp/q1.TGW", 67, 53, 53}, {"/b", 67, 53, 53},      {"sub/", 67, 53, 53},
      {"", 67, 53, 53},            {"../x.TGW", 52, 52, 64}, {"..", 52, 52, 64},
      {".", 52, 52, 64},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(errorOf([&] { host.files.openForWriting(1, c.typed); }), c.writing) << c.typed;
    EXPECT_EQ(errorOf([&] { host.files.openForReading(1, c.typed); }), c.reading) << c.typed;
    EXPECT_EQ(errorOf([&] { host.directory.remove(c.typed); }), c.removing) << c.typed;
  }
  EXPECT_EQ(treeOf(cwd.path()), before);
  if (!outsideWasThere) {
    EXPECT_FALSE(fs::exists("/tmp/q1.TGW"));
  }
}

TEST_F(HostDiskTest, NamesOfThingsThatAreNotFilesAreNotFiles) {
  fs::create_directory(cwd.path() / "D.TGW");
  ASSERT_EQ(::mkfifo((cwd.path() / "F.TGW").c_str(), 0600), 0);
  writeHostFile(cwd.path() / "REAL.TGW", "x\r\n");
  for (const Text name : {"D.TGW", "F.TGW"}) {
    EXPECT_EQ(errorOf([&] { host.files.openForWriting(1, name); }), 67) << name;
    EXPECT_EQ(errorOf([&] { host.files.openForReading(1, name); }), 53) << name << " (a pipe must not block)";
    EXPECT_EQ(errorOf([&] { host.directory.remove(name); }), 53) << name;
  }
  // The commands tell why such a name holds no label file.
  const auto folder = testing_support::runErrorOf([&] { host.files.openForReading(1, "D.TGW"); });
  const auto pipe = testing_support::runErrorOf([&] { host.files.openForReading(1, "F.TGW"); });
  ASSERT_TRUE(folder && pipe);
  EXPECT_EQ(console::errorWithCause(*folder), "error 53 File not found: Is a directory");
  EXPECT_EQ(console::errorWithCause(*pipe), "error 53 File not found: not a regular file");
  host.directory.list("*.TGW");
  EXPECT_EQ(host.con.screen.rowText(1), "REAL    .TGW" + Text(68, ' '));
  EXPECT_TRUE(fs::is_directory(cwd.path() / "D.TGW"));
  EXPECT_TRUE(fs::is_fifo(cwd.path() / "F.TGW"));
}

TEST_F(HostDiskTest, SymbolicLinksToFilesAreFiles) {
  writeHostFile(cwd.path() / "target.dat", labelBytes({"linked"}));
  fs::create_symlink("target.dat", cwd.path() / "LINK.TGW");
  fs::create_symlink("nowhere.dat", cwd.path() / "DANGLE.TGW");
  host.directory.list("*.TGW");
  EXPECT_EQ(host.con.screen.rowText(1), "LINK    .TGW" + Text(68, ' '));
  EXPECT_EQ(host.read("LINK.TGW", 1), std::vector<Text>{"linked"});
  EXPECT_EQ(errorOf([&] { host.files.openForReading(1, "DANGLE.TGW"); }), 53);
  EXPECT_EQ(errorOf([&] { host.directory.remove("DANGLE.TGW"); }), 53);
  host.directory.remove("LINK.TGW");
  EXPECT_FALSE(fs::is_symlink(cwd.path() / "LINK.TGW"));
  EXPECT_EQ(readHostFile(cwd.path() / "target.dat"), labelBytes({"linked"})) << "the link goes, not its file";
}

TEST_F(HostDiskTest, OtherDrivesAreNotReady) {
  EXPECT_EQ(errorOf([&] { host.files.openForWriting(1, "A:X.TGW"); }), 71);
  EXPECT_EQ(errorOf([&] { host.files.openForReading(1, "d:X.TGW"); }), 71);
  EXPECT_EQ(errorOf([&] { host.directory.remove("Y:X.TGW"); }), 71);
  EXPECT_EQ(errorOf([&] { host.directory.list("B:*.TGW"); }), 71);
  host.save("C:X.TGW", {"c"});
  EXPECT_EQ(host.read("@:X.TGW", 1), std::vector<Text>{"c"});
}

TEST_F(HostDiskTest, AnyBytesOfAnyLengthReadWithoutHarm) {
  Bytes data;
  for (int i = 0; i < 300000; ++i) {
    const long b = (i * 7919L) % 253 + 1;  // every byte but 0, 254 and 255, and no 26 but one
    data.push_back(static_cast<std::uint8_t>(b == 26 ? 27 : b));
  }
  data[123456] = 26;
  writeHostFile(cwd.path() / "JUNK.TGW", data);
  host.files.openForReading(1, "JUNK.TGW");
  int lines = 0;
  while (!host.files.atEnd(1)) {
    const Text line = host.files.readLine(1);
    ASSERT_LE(line.size(), 255u);
    ASSERT_EQ(line.find('\x1a'), Text::npos);
    ASSERT_EQ(line.find('\0'), Text::npos);
    ++lines;
  }
  EXPECT_GT(lines, 123456 / 255);
  EXPECT_EQ(errorOf([&] { host.files.readLine(1); }), 62);
}

// --- sparse files ---

// A sparse file: data at some places, holes of zero bytes between them that take no room on
// the disk and can be huge.
struct SparseCase {
  const char* name;
  std::vector<std::pair<off_t, std::string>> data;  // where each piece of data starts
  off_t size;
  std::vector<Text> lines;  // then the reading is past the end
};

void PrintTo(const SparseCase& c, std::ostream* out) { *out << c.name; }

class SparseFileTest : public HostDiskTest, public testing::WithParamInterface<SparseCase> {};

constexpr off_t kGigabyte = off_t{1} << 30;
constexpr off_t kMegabyte = off_t{1} << 20;

// A hole is never read: it costs a block, however long it is, and it reads as the zero bytes
// it holds (skipped, and ending what a 10 before them started).
TEST_P(SparseFileTest, AHoleIsSkippedAndReadsAsItsZeroBytes) {
  const SparseCase& c = GetParam();
  const fs::path path = cwd.path() / "X.TGW";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  for (const auto& [at, bytes] : c.data) {
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  }
  ASSERT_EQ(::ftruncate(fd, c.size), 0);
  ::close(fd);

  const console::DiskResult<int> opened = host.disk.openForReading(console::kCurrentDrive, "X.TGW");
  ASSERT_TRUE(opened.ok());
  std::array<std::uint8_t, console::kBlockSize> block{};
  int blocks = 0;
  // Reading every block would take a gigabyte of reads. Skipping the holes, each piece of
  // data costs the blocks of the file system's unit of room it lies in (at most 64 KB, 512
  // blocks, on the usual file systems), and each hole one block.
  while (blocks < 10'000 && host.disk.readBlock(opened.value, block).value > 0) ++blocks;
  host.disk.closeReading(opened.value);
  EXPECT_LE(blocks, 513 * static_cast<int>(c.data.size()) + 1);

  host.files.openForReading(1, "X.TGW");
  for (const Text& line : c.lines) EXPECT_EQ(host.files.readLine(1), line);
  EXPECT_EQ(errorOf([&] { host.files.readLine(1); }), 62);
  host.files.closeAll();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SparseFileTest,
    testing::Values(SparseCase{"a gigabyte of hole alone", {}, kGigabyte, {""}},
                    SparseCase{"lines, a hole, lines",
                               {{0, "A\r\n"}, {kMegabyte, "B\r\nC\r\n\x1a"}},
                               kMegabyte + 8,
                               {"A", "B", "C"}},
                    SparseCase{"a hole right after a 10 ends what it started",
                               {{0, "A\n"}, {kMegabyte, "\rB\r\n\x1a"}},
                               kMegabyte + 5,
                               {"A\n", "B"}},
                    SparseCase{"a line, then a hole to the end of a gigabyte", {{0, "A\r\n"}}, kGigabyte, {"A", ""}},
                    SparseCase{"a hole inside a block is read as it is",
                               {{0, "A"}, {100, "B\r\n\x1a"}},
                               104,
                               {"AB"}}),
    [](const testing::TestParamInfo<SparseCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// The open descriptors of this process.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// New names saved one after the other with their unnamed files made ahead: each file whole
// under its own name with its own lines, and the files made but never taken gone with the
// disk, their descriptors closed.
TEST(NewFilesAhead, EachSaveGetsItsOwnFileAndTheRestLeaveNothing) {
  files_test::TemporaryCwd cwd;
  const std::size_t descriptors = openDescriptors();
  std::vector<std::string> expected;
  {
    HostFiles ahead(console::PosixDisk::Temporaries::UnnamedWherePossible, console::PosixDisk::NewFiles::MadeAhead);
    for (int i = 0; i < 100; ++i) {
      const Text name = "N" + std::to_string(i) + ".TGW";
      ahead.files.openForWriting(1, name, console::SaveMode::NewName);
      ahead.files.writeLine(1, "label " + std::to_string(i));
      ahead.files.closeAll();
      expected.push_back(name);
    }
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(ahead.read("N" + std::to_string(i) + ".TGW", 1), std::vector<Text>{"label " + std::to_string(i)});
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(cwd.path()), expected);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// --- full and write-protected disks ---

// A tmpfs of its own, made the current directory; where mounting is refused (not root, or no
// mount permission in this container) the test is skipped, or fails under CI=true.
class SmallDiskTest : public testing::Test {
 protected:
  // Whether the disk is mounted and the current directory; false when the test is skipped.
  bool mounted(const char* options) {
    mountDisk(options);
    return !IsSkipped() && !HasFatalFailure();
  }
  void mountDisk(const char* options) {
    mountFolder_.emplace("files_tmpfs");
    mountPoint_ = mountFolder_->path();
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, options) != 0) {
      const int err = errno;
      mountFolder_.reset();
      mountPoint_.clear();
      TAGWELL_NEEDS("mounting a tmpfs was refused (" << std::strerror(err) << "); full and read-only disks untested");
    }
    mounted_ = true;
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(::chdir(mountPoint_.c_str()), 0);
    host_ = std::make_unique<HostFiles>();
  }
  void TearDown() override {
    host_.reset();
    if (!previous_.empty()) std::ignore = ::chdir(previous_.c_str());
    if (mounted_) std::ignore = ::umount2(mountPoint_.c_str(), MNT_DETACH);
    mountFolder_.reset();
  }
  void makeReadOnly() {
    ASSERT_EQ(::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }
  // Fills the disk, then frees `room` bytes of it again.
  void fill(off_t room) {
    const int fd = ::open((mountPoint_ / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> chunk(4096, 'f');
    off_t size = 0;
    for (;;) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
      size += n;
    }
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size > room ? size - room : 0), 0);
    ::close(fd);
  }
  HostFiles& host() { return *host_; }
  fs::path path(const char* name) const { return mountPoint_ / name; }

 private:
  std::optional<testing_support::TemporaryFolder> mountFolder_;
  fs::path mountPoint_;
  std::string previous_;
  bool mounted_ = false;
  std::unique_ptr<HostFiles> host_;
};

TEST_F(SmallDiskTest, DiskFullAtTheCloseKeepsTheOldLabel) {
  if (!mounted("size=64k")) return;
  writeHostFile(path("OLD.TGW"), labelBytes({"old"}));
  fill(0);
  host().files.openForWriting(1, "OLD.TGW");
  for (const Text& line : kLabel) host().files.writeLine(1, line);
  EXPECT_EQ(errorOf([&] { host().files.closeAll(); }), 61);
  EXPECT_EQ(readHostFile(path("OLD.TGW")), labelBytes({"old"}));
  EXPECT_EQ(namesIn(path("")), (std::vector<std::string>{"OLD.TGW", "filler"})) << "the temporary file is gone";
  EXPECT_EQ(errorOf([&] { host().files.openForWriting(1, "OLD.TGW"); }), 0) << "the file was closed";
}

TEST_F(SmallDiskTest, DiskFullInTheMiddleOfALongFileKeepsTheOldOne) {
  if (!mounted("size=64k")) return;
  writeHostFile(path("OLD.TGW"), labelBytes({"old"}));
  fill(4096);
  host().files.openForWriting(1, "OLD.TGW");
  int error = 0;
  for (int i = 0; i < 1000 && error == 0; ++i) error = errorOf([&] { host().files.writeLine(1, Text(100, 'x')); });
  EXPECT_EQ(error, 61);
  EXPECT_EQ(readHostFile(path("OLD.TGW")), labelBytes({"old"}));
  EXPECT_EQ(namesIn(path("")), (std::vector<std::string>{"OLD.TGW", "filler"}));
}

TEST_F(SmallDiskTest, NoRoomForAnotherFileIsTooManyFiles) {
  if (!mounted("size=64k,nr_inodes=3")) return;
  writeHostFile(path("OLD.TGW"), labelBytes({"old"}));
  writeHostFile(path("ANOTHER"), "x");
  EXPECT_EQ(errorOf([&] { host().files.openForWriting(1, "OLD.TGW"); }), 67);
  EXPECT_EQ(readHostFile(path("OLD.TGW")), labelBytes({"old"}));
  EXPECT_EQ(namesIn(path("")), (std::vector<std::string>{"ANOTHER", "OLD.TGW"}));
}

// With the new files made ahead, the disk's last files go to the saves in their order; the
// save after them fails as it would have (67), and so does the next, until a file is removed:
// then a save makes its file again.
TEST_F(SmallDiskTest, NoRoomForNewFilesMadeAheadIsTooManyFilesInItsTurn) {
  if (!mounted("size=64k,nr_inodes=8")) return;
  HostFiles ahead(console::PosixDisk::Temporaries::UnnamedWherePossible, console::PosixDisk::NewFiles::MadeAhead);
  std::vector<std::string> saved;
  int error = 0;
  for (int i = 0; i < 20 && error == 0; ++i) {
    const Text name = "N" + std::to_string(i) + ".TGW";
    error = errorOf([&] {
      ahead.files.openForWriting(1, name, console::SaveMode::NewName);
      ahead.files.writeLine(1, name);
      ahead.files.closeAll();
    });
    if (error == 0) saved.push_back(name);
  }
  ahead.files.abandonAll();
  EXPECT_EQ(error, 67);
  ASSERT_FALSE(saved.empty());
  for (const std::string& name : saved) EXPECT_EQ(ahead.read(name, 1), std::vector<Text>{name});
  EXPECT_EQ(errorOf([&] { ahead.files.openForWriting(1, "MORE.TGW", console::SaveMode::NewName); }), 67);
  ahead.files.abandonAll();
  fs::remove(path(saved.front().c_str()));
  ahead.save("MORE.TGW", {"more"});
  EXPECT_EQ(ahead.read("MORE.TGW", 1), std::vector<Text>{"more"});
}

TEST_F(SmallDiskTest, AWriteProtectedDiskKeepsItsFilesAndStillReads) {
  if (!mounted("size=64k")) return;
  writeHostFile(path("OLD.TGW"), labelBytes(kLabel));
  makeReadOnly();
  EXPECT_EQ(errorOf([&] { host().files.openForWriting(1, "OLD.TGW"); }), 70);
  EXPECT_EQ(errorOf([&] { host().files.openForWriting(1, "NEW.TGW"); }), 70);
  EXPECT_EQ(errorOf([&] { host().directory.remove("OLD.TGW"); }), 70);
  EXPECT_EQ(readHostFile(path("OLD.TGW")), labelBytes(kLabel));
  EXPECT_EQ(host().read("OLD.TGW", 5), kLabel);
  host().directory.list("*.TGW");
  EXPECT_EQ(host().con.screen.rowText(1), "OLD     .TGW" + Text(68, ' '));
}

// --- saves under a name that must be new, on a full disk ---

TEST_F(SmallDiskTest, ANewNameThatCannotBeWrittenLeavesNothingAndReplacingStaysSafe) {
  if (!mounted("size=64k")) return;
  writeHostFile(path("OLD.TGW"), labelBytes({"old"}));
  fill(0);
  // A new name that cannot be written is not left behind, half made.
  host().files.openForWriting(1, "FULL.TGW", console::SaveMode::NewName);
  for (const Text& line : kLabel) host().files.writeLine(1, line);
  EXPECT_EQ(errorOf([&] { host().files.closeAll(); }), 61);
  // A file that is replaced keeps its old bytes.
  host().files.openForWriting(1, "OLD.TGW");
  for (const Text& line : kLabel) host().files.writeLine(1, line);
  EXPECT_EQ(errorOf([&] { host().files.closeAll(); }), 61);
  EXPECT_EQ(readHostFile(path("OLD.TGW")), labelBytes({"old"}));
  EXPECT_EQ(namesIn(path("")), (std::vector<std::string>{"OLD.TGW", "filler"}));
}


}  // namespace
