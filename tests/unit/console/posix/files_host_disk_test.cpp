// The text files and the directory on the real disk: files in a fresh temporary current
// directory, names that must not reach outside it, files that are not files, and full and
// write-protected disks on a small tmpfs of their own.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/directory.h"
#include "console/posix/posix_disk.h"
#include "console/text_file.h"
#include "tests/support/needs.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/console/files_fakes.h"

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
  console::PosixDisk disk{"."};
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

TEST_F(HostDiskTest, WhileSavingTheOldFileStaysAndTheTemporaryFileIsHidden) {
  writeHostFile(cwd.path() / "OLD.TGW", labelBytes({"old"}));
  host.files.openForWriting(1, "OLD.TGW");
  host.files.writeLine(1, Text(300, 'n'));  // two blocks already in the temporary file
  const std::vector<std::string> names = namesIn(cwd.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind(console::PosixDisk::kTemporaryPrefix, 0), 0u) << names[0];
  EXPECT_EQ(readHostFile(cwd.path() / "OLD.TGW"), labelBytes({"old"}));
  host.directory.list("*.TGW");
  EXPECT_EQ(host.con.screen.rowText(1), "OLD     .TGW" + Text(68, ' '));
  host.files.abandonAll();
  EXPECT_EQ(namesIn(cwd.path()), std::vector<std::string>{"OLD.TGW"});
  EXPECT_EQ(readHostFile(cwd.path() / "OLD.TGW"), labelBytes({"old"}));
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

}  // namespace
