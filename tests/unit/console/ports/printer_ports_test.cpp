// The printer ports as the settings make them, against real files, /dev/full and a loopback
// TCP listener made here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "console/printer.h"
#include "tests/support/needs.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/console/ports/printer_test_support.h"
#include "console/ports/device_port.h"
#include "console/ports/port_settings.h"
#include "console/run_error.h"

namespace {

using printer_testing::environmentOf;
using printer_testing::errorOf;
using printer_testing::contentsOf;
using printer_testing::Listener;

namespace fs = std::filesystem;
using host::Environment;
using console::Printer;
using console::PrinterSetup;
using console::RunError;
using printer_testing::Variables;

// Each test's files in a folder of their own.
class TempDir : public testing_support::TemporaryFolder {
 public:
  TempDir() : TemporaryFolder("tagwell-printer") {}
};

// Opens the ports and gives LPT1 to a printer.
Printer lpt1Printer(const Variables& variables) {
  PrinterSetup setup = console::openPrinterPorts(environmentOf(variables));
  return Printer(std::move(setup.ports[0]));
}

// ---- Settings ----

std::string messageFor(const Variables& variables) {
  try {
    console::openPrinterPorts(environmentOf(variables));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

struct BadSetting {
  const char* variable;
  std::string value;  // "{dir}" stands for a directory that exists
  const char* told;
};

void PrintTo(const BadSetting& c, std::ostream* out) { *out << c.variable << "=" << testing::PrintToString(c.value); }

class BadSettingTest : public testing::TestWithParam<BadSetting> {};

TEST_P(BadSettingTest, RefusesToStartWithAMessageNamingTheVariable) {
  TempDir dir;
  BadSetting c = GetParam();
  if (const auto at = c.value.find("{dir}"); at != std::string::npos) c.value.replace(at, 5, dir.path().string());
  const std::string message = messageFor({{c.variable, c.value}});
  EXPECT_THAT(message, testing::StartsWith(std::string(c.variable) + ": "));
  EXPECT_THAT(message, testing::HasSubstr(c.told));
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettingTest,
    testing::Values(BadSetting{"TAGWELL_LPT1", "ftp://printer", "unknown scheme \"ftp://\""},
                    BadSetting{"TAGWELL_LPT2", "{dir}", "is a directory"},
                    BadSetting{"TAGWELL_LPT1", "{dir}/", "names a directory"},
                    BadSetting{"TAGWELL_LPT3", "", "empty"},
                    BadSetting{"TAGWELL_LPT1", "{dir}/no/such/place.prn", "cannot be made"},
                    BadSetting{"TAGWELL_LPT1", "socket://", "names no host"},
                    BadSetting{"TAGWELL_LPT1", "socket://:9100", "names no host"},
                    BadSetting{"TAGWELL_LPT1", "socket://printer:0", "port number"},
                    BadSetting{"TAGWELL_LPT1", "socket://printer:65536", "port number"},
                    BadSetting{"TAGWELL_LPT1", "socket://printer:", "port number"},
                    BadSetting{"TAGWELL_LPT1", "socket://printer:91x", "port number"},
                    BadSetting{"TAGWELL_LPT1", "socket://printer/queue", "does not name a host"},
                    BadSetting{"TAGWELL_LPT1", "socket://[::1", "never closes"},
                    BadSetting{"TAGWELL_LPT1", "socket://[::1]9100", "port number"},
                    BadSetting{"TAGWELL_LPT_TIMEOUT", "0", "not a number of seconds"},
                    BadSetting{"TAGWELL_LPT_TIMEOUT", "ten", "not a number of seconds"},
                    BadSetting{"TAGWELL_LPT_TIMEOUT", "", "not a number of seconds"},
                    BadSetting{"TAGWELL_LPT_TIMEOUT", "-3", "not a number of seconds"}));

TEST(PrinterSettings, ShowControlBytesOfABadValueEscaped) {
  const std::string message = messageFor({{"TAGWELL_LPT1", "\x1b[2J://x"}});
  EXPECT_THAT(message, testing::HasSubstr("\\x1b[2J"));
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
}

TEST(PrinterSettings, RefuseAPipe) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_THAT(messageFor({{"TAGWELL_LPT1", (dir / "pipe").string()}}),
              testing::HasSubstr("neither a regular file nor a character device"));
}

TEST(PrinterSettings, RefuseTheProgramsOwnTerminal) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) TAGWELL_NEEDS("no pseudo-terminal");
  const std::string slaveName = ::ptsname(master);
  const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const int savedInput = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(slave, STDIN_FILENO), STDIN_FILENO);
  const std::string message = messageFor({{"TAGWELL_LPT1", slaveName}});
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  ::close(slave);
  ::close(master);
  EXPECT_THAT(message, testing::HasSubstr("is the terminal this program runs in"));
}

TEST(PrinterSettings, UnsetOrNonePortsAreNotThere) {
  TempDir dir;
  PrinterSetup setup = console::openPrinterPorts(
      environmentOf({{"TAGWELL_LPT1", "none"}, {"TAGWELL_LPT3", (dir / "third.prn").string()}}));
  EXPECT_EQ(setup.ports[0], nullptr);
  EXPECT_EQ(setup.ports[1], nullptr);
  ASSERT_NE(setup.ports[2], nullptr);

  Printer printer(std::move(setup.ports[0]));
  EXPECT_FALSE(printer.available());
  EXPECT_EQ(errorOf([&] { printer.printText("A"); }), 68);
}

TEST(PrinterSettings, ADeviceNameWithNothingBehindItIsAMissingPort) {
  PrinterSetup setup = console::openPrinterPorts(environmentOf({{"TAGWELL_LPT1", "/dev/tagwell-no-such-printer"}}));
  EXPECT_EQ(setup.ports[0], nullptr);
  EXPECT_FALSE(fs::exists("/dev/tagwell-no-such-printer"));
}

TEST(PrinterSettings, ADeviceThatCannotBeOpenedIsAMissingPort) {
  TempDir dir;
  // A major number set aside for local use, with no driver behind it.
  if (::mknod((dir / "lp9").c_str(), S_IFCHR | 0600, makedev(240, 9)) != 0) TAGWELL_NEEDS("cannot make a device node");
  PrinterSetup setup = console::openPrinterPorts(environmentOf({{"TAGWELL_LPT1", (dir / "lp9").string()}}));
  EXPECT_EQ(setup.ports[0], nullptr);
}

// ---- Files ----

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& to) : saved_(fs::current_path()) { fs::current_path(to); }
  ~CurrentDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

TEST(FilePrinterPort, WithNoSettingTheFirstPortPrintsToAFileInTheCurrentDirectory) {
  TempDir dir;
  CurrentDirectory inside(dir.path());
  PrinterSetup setup = console::openPrinterPorts(environmentOf({}));
  ASSERT_NE(setup.ports[0], nullptr);
  EXPECT_EQ(setup.ports[1], nullptr);
  EXPECT_EQ(setup.ports[2], nullptr);
  Printer printer(std::move(setup.ports[0]));
  printer.setUp();
  EXPECT_FALSE(fs::exists(dir / "LPT1.PRN")) << "nothing printed yet, so no file";
  printer.printText("JOHN SMITH");
  printer.endLine();
  EXPECT_EQ(contentsOf(dir / "LPT1.PRN"), "JOHN SMITH\r\n");
}

// A symbolic link planted in the current folder as LPT1.PRN, owned by another user where the
// test may make one so (as a shared folder would hold it). The default printer file refuses
// it at the first byte, also when the link replaces the file between two printings; a file
// the user names in the setting may be a link.
struct PlantedLinkCase {
  const char* name;
  bool named;          // TAGWELL_LPT1 names the link; otherwise the default file is used
  bool afterPrinting;  // the link replaces LPT1.PRN after a first print job went to it
  std::uint16_t error;
  const char* victim;  // what the link's target holds afterwards
};

void PrintTo(const PlantedLinkCase& c, std::ostream* out) { *out << c.name; }

class PlantedLinkTest : public testing::TestWithParam<PlantedLinkCase> {};

TEST_P(PlantedLinkTest, TheDefaultFileIsNeverALink) {
  const PlantedLinkCase& c = GetParam();
  TempDir dir;
  fs::create_directory(dir / "outside");
  std::ofstream(dir / "outside" / "victim.txt", std::ios::binary) << "MINE\n";
  fs::create_directory(dir / "labels");
  const fs::path link = dir / "labels" / "LPT1.PRN";
  const auto plant = [&] {
    fs::remove(link);
    fs::create_symlink("../outside/victim.txt", link);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    }
  };
  if (!c.afterPrinting) plant();
  CurrentDirectory inside(dir / "labels");
  Printer printer = lpt1Printer(c.named ? Variables{{"TAGWELL_LPT1", link.string()}} : Variables{});
  if (c.afterPrinting) {
    printer.printText("FIRST");
    printer.endJob();  // the name is looked at again with the next print job
    plant();
  }
  EXPECT_EQ(errorOf([&] { printer.printText("PLANTED"); }), c.error);
  // The commands say why; the screens show the number alone.
  EXPECT_EQ(printer.takeFailureCause(), c.error != 0 ? "LPT1.PRN is a symbolic link, which is never followed" : "");
  EXPECT_EQ(contentsOf(dir / "outside" / "victim.txt"), c.victim);
  EXPECT_TRUE(fs::is_symlink(link)) << "the link is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    testing::Values(PlantedLinkCase{"DefaultFileRefusesALink", false, false, 25, "MINE\n"},
                    PlantedLinkCase{"DefaultFileRefusesALinkPutInItsPlace", false, true, 25, "MINE\n"},
                    PlantedLinkCase{"ANamedFileMayBeALink", true, false, 0, "MINE\nPLANTED"}),
    [](const testing::TestParamInfo<PlantedLinkCase>& info) { return std::string(info.param.name); });

TEST(FilePrinterPort, AppendsTheBytesExactlyAsSent) {
  TempDir dir;
  const fs::path file = dir / "out.prn";
  std::ofstream(file, std::ios::binary) << "EARLIER\r\n";
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", file.string()}});
  printer.setUp();
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  printer.printText(everyByte.substr(0, 60));
  printer.printText("\x1b" "E");
  printer.endLine();
  printer.printText(everyByte.substr(128, 76));
  printer.printText(everyByte.substr(250));
  EXPECT_EQ(contentsOf(file), "EARLIER\r\n" + everyByte.substr(0, 13) + "\r\n" + everyByte.substr(14, 46) +
                                  "\x1b" "E\r\n" + everyByte.substr(128, 76) + "\r\n" + everyByte.substr(250));
}

TEST(FilePrinterPort, MakesAMissingFileWithTheUsersUmask) {
  TempDir dir;
  const fs::path file = dir / "new.prn";
  const mode_t saved = ::umask(027);
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", file.string()}});
  printer.printText("A");
  ::umask(saved);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(contentsOf(file), "A");
}

TEST(FilePrinterPort, MakesTheFileAgainWhenTheUserRemovedIt) {
  TempDir dir;
  const fs::path file = dir / "out.prn";
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", file.string()}});
  printer.printText("FIRST");
  printer.endLine();
  printer.endJob();  // the program waits for a key
  fs::remove(file);
  printer.printText("SECOND");
  printer.endLine();
  EXPECT_EQ(contentsOf(file), "SECOND\r\n");
}

// Which file the name leads to is looked at once per print job, at its first byte: a file
// removed or replaced while the program waits for a key is followed, and the operations of
// one job go to the file the job started in, one write each.
struct FileChange {
  const char* name;
  bool betweenJobs;  // the change comes while the program waits for a key
  bool replaced;     // another file is put in its place, else it is only removed
  const char* underTheName;
  const char* inTheOldFile;
};

class FileChangeTest : public testing::TestWithParam<FileChange> {};

TEST_P(FileChangeTest, TheNameIsFollowedAtEachJobsFirstByte) {
  const FileChange& c = GetParam();
  TempDir dir;
  const fs::path file = dir / "out.prn";
  const fs::path old = dir / "old.prn";
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", file.string()}});
  printer.printText("ONE");
  if (c.betweenJobs) printer.endJob();
  fs::create_hard_link(file, old);
  fs::remove(file);
  if (c.replaced) std::ofstream(file) << "NEW:";
  printer.printText("TWO");
  printer.endJob();
  printer.printText("!");
  EXPECT_EQ(fs::exists(file) ? contentsOf(file) : std::string("(none)"), c.underTheName);
  EXPECT_EQ(contentsOf(old), c.inTheOldFile);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangeTest,
    testing::Values(FileChange{"RemovedBetweenJobs", true, false, "TWO!", "ONE"},
                    FileChange{"ReplacedBetweenJobs", true, true, "NEW:TWO!", "ONE"},
                    FileChange{"RemovedWithinAJob", false, false, "!", "ONETWO"},
                    FileChange{"ReplacedWithinAJob", false, true, "NEW:!", "ONETWO"}),
    [](const testing::TestParamInfo<FileChange>& info) { return std::string(info.param.name); });

TEST(FilePrinterPort, AFileThatCannotBeMadeAtPrintingIsADeviceFault) {
  TempDir dir;
  CurrentDirectory inside(dir.path());
  fs::create_directory(dir / "LPT1.PRN");
  Printer printer = lpt1Printer({});
  EXPECT_EQ(errorOf([&] { printer.printText("A"); }), 25);
  EXPECT_EQ(printer.takeFailureCause(), "LPT1.PRN: Is a directory");
  EXPECT_EQ(printer.takeFailureCause(), "") << "told once";
  // A named file whose folder went after the start: the path as it was set, and the host's
  // reason.
  fs::create_directory(dir / "gone");
  const std::string missing = (dir / "gone" / "out.prn").string();
  Printer named = lpt1Printer({{"TAGWELL_LPT1", missing}});
  fs::remove_all(dir / "gone");
  EXPECT_EQ(errorOf([&] { named.printText("A"); }), 25);
  EXPECT_EQ(named.takeFailureCause(), missing + ": No such file or directory");
}

// The port appends to its file where it stands and never puts a file in the place of anything
// else: a folder, a FIFO (with or without a reader), a socket or a device at the default
// file's name is a device fault, and is left as it is.
class FilePortNonRegularTest : public testing::TestWithParam<testing_support::NonRegular> {};

TEST_P(FilePortNonRegularTest, WhatIsNotAFileAtTheDefaultNameIsADeviceFaultAndStays) {
  TempDir dir;
  CurrentDirectory inside(dir.path());
  const fs::path name = dir / "LPT1.PRN";
  if (!testing_support::makeNonRegular(name, GetParam())) TAGWELL_NEEDS("cannot make a " << nameOf(GetParam()));
  Printer printer = lpt1Printer({});
  EXPECT_EQ(errorOf([&] { printer.printText("A"); }), 25);
  if (GetParam() == testing_support::NonRegular::Fifo) {
    const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    printer.endJob();
    EXPECT_EQ(errorOf([&] { printer.printText("B"); }), 25) << "with a reader";
    char got = 0;
    EXPECT_EQ(::read(reader, &got, 1), 0) << "nothing came, and no writer holds it open";
    ::close(reader);
  }
  EXPECT_TRUE(testing_support::isStill(name, GetParam()));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FilePortNonRegularTest, testing::ValuesIn(testing_support::kEveryNonRegular),
                         [](const testing::TestParamInfo<testing_support::NonRegular>& info) {
                           return testNameOf(info.param);
                         });

// A file size limit makes the host take only part of a write: the byte after the part is the
// one that failed, and the column counts the bytes before it.
TEST(FilePrinterPort, AShortWriteStopsAtTheFirstByteNotTaken) {
  TempDir dir;
  const fs::path file = dir / "out.prn";
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", file.string()}});
  printer.printText("ABC");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::uint16_t error = errorOf([&] { printer.printText("DEFGHIJKLMNOP"); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(error, 25);
  EXPECT_EQ(printer.takeFailureCause(), file.string() + ": File too large");
  EXPECT_EQ(contentsOf(file), "ABCDEFGHIJ");
  EXPECT_EQ(printer.printerColumn(), 10);
}

TEST(DevicePrinterPort, NoSpaceLeftIsOutOfPaper) {
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", "/dev/full"}});
  ASSERT_TRUE(printer.available());
  printer.setUp();
  EXPECT_EQ(errorOf([&] { printer.printText("LINE 1"); }), 27);
  EXPECT_EQ(errorOf([&] { printer.endLine(); }), 27);
  EXPECT_EQ(printer.printerColumn(), 0);
}

TEST(DevicePrinterPort, ADeviceThatTakesEverythingPrints) {
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", "/dev/null"}});
  printer.setUp();
  printer.printText("ABC");
  EXPECT_EQ(printer.printerColumn(), 3);
}

struct LinesCase {
  int lines;
  std::uint8_t status;
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << "lines " << c.lines << ", status " << int(c.status); }

class PrinterLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(PrinterLinesTest, ReadTheParallelPortStatusRegister) {
  EXPECT_EQ(console::statusFromPrinterLines(GetParam().lines), GetParam().status);
}

// Register bits: 0x80 not busy, 0x40 acknowledge, 0x20 paper out, 0x10 selected, 0x08 no error.
INSTANTIATE_TEST_SUITE_P(Lines, PrinterLinesTest,
                         testing::Values(LinesCase{0x90 | 0x08, 0}, LinesCase{0xd8, 0}, LinesCase{0x10, 8},
                                         LinesCase{0x20 | 0x10, 32 | 8}, LinesCase{0x20 | 0x08, 32},
                                         LinesCase{0x00, 8}));

// ---- Network ----

TEST(SocketPrinterPort, ConnectsAtTheFirstByteAndSendsTheBytesExactly) {
  Listener listener;
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", listener.setting()}});
  printer.setUp();
  EXPECT_FALSE(listener.connectionWaiting()) << "no connection at start";
  printer.printText("");
  EXPECT_FALSE(listener.connectionWaiting()) << "no connection for nothing to send";
  printer.printText("J. SMITH\r");
  printer.printText("\x1b" "E\x07");
  printer.endLine();
  const int connection = listener.accept();
  const std::string expected = "J. SMITH\r\n\x1b" "E\x07\r\n";
  EXPECT_EQ(Listener::read(connection, expected.size()), expected);
  EXPECT_EQ(printer.printerColumn(), 0);
}

TEST(SocketPrinterPort, TheDefaultPortIs9100) {
  std::optional<Listener> listener;
  try {
    listener.emplace(true, 0, 9100);
  } catch (const std::runtime_error&) {
    TAGWELL_NEEDS("port 9100 is taken on this machine");
  }
  PrinterSetup setup = console::openPrinterPorts(environmentOf({{"TAGWELL_LPT2", "socket://127.0.0.1"}}));
  Printer printer(std::move(setup.ports[1]));
  printer.printText("LPT2");
  EXPECT_EQ(Listener::read(listener->accept(), 4), "LPT2");
}

TEST(SocketPrinterPort, NothingListeningIsATimeout) {
  Listener bound(false);  // holds the port so that no one else listens on it
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", bound.setting()}, {"TAGWELL_LPT_TIMEOUT", "1"}});
  EXPECT_EQ(errorOf([&] { printer.printText("A"); }), 24);
  EXPECT_EQ(errorOf([&] { printer.endLine(); }), 24);
}

TEST(SocketPrinterPort, APrinterThatStopsTakingBytesIsATimeout) {
  Listener listener(true, 4096);
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", listener.setting()}, {"TAGWELL_LPT_TIMEOUT", "1"}});
  printer.printText("A");
  listener.accept();  // and never reads
  const console::Text line(70, 'x');
  std::uint16_t error = 0;
  // The socket buffers take a few megabytes before the wait starts.
  for (int i = 0; i < 2'000'000 && error == 0; ++i) {
    error = errorOf([&] {
      printer.printText(line);
      printer.endLine();
    });
  }
  EXPECT_EQ(error, 24);
}

enum class PeerEnd { kClose, kReset };

void PrintTo(PeerEnd end, std::ostream* out) { *out << (end == PeerEnd::kClose ? "close" : "reset"); }

class SocketPeerEndTest : public testing::TestWithParam<PeerEnd> {};

TEST_P(SocketPeerEndTest, AConnectionEndedByThePrinterIsADeviceFaultAndIsMadeAgain) {
  Listener listener;
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", listener.setting()}, {"TAGWELL_LPT_TIMEOUT", "2"}});
  printer.printText("A");
  const int first = listener.accept();
  ASSERT_EQ(Listener::read(first, 1), "A");
  listener.end(first, GetParam() == PeerEnd::kReset);

  std::uint16_t error = 0;
  for (int i = 0; i < 100 && error == 0; ++i) error = errorOf([&] { printer.printText("B"); });
  EXPECT_EQ(error, 25);

  const std::uint8_t column = printer.printerColumn();
  printer.printText("C");
  const int second = listener.accept();
  EXPECT_EQ(Listener::read(second, 1), "C");
  EXPECT_EQ(printer.printerColumn(), column + 1);
}

// ---- A request to end from outside during a wait ----

// A network printer that takes no more bytes, or whose connection is not being taken, keeps
// the program waiting up to the time-out, here a minute. A request to end from outside that
// comes meanwhile is answered in the middle of the wait, at once.
enum class Waiting { ForBytesToBeTaken, ForTheConnection };
void PrintTo(Waiting w, std::ostream* out) { *out << (w == Waiting::ForBytesToBeTaken ? "bytes not taken" : "connection not taken"); }

class SocketStopTest : public testing::TestWithParam<Waiting> {};

TEST_P(SocketStopTest, ARequestToEndIsAnsweredInTheMiddleOfTheWait) {
  Listener neverReads(true, 4096);
  printer_testing::FullListener full;
  const std::string setting =
      GetParam() == Waiting::ForBytesToBeTaken ? neverReads.setting() : "socket://" + full.address();
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", setting}, {"TAGWELL_LPT_TIMEOUT", "60"}});
  printer_testing::OutsideStop stop;
  printer.setWaitWatch(&stop);
  stop.requestAfter(std::chrono::milliseconds(300));
  const console::Text line(70, 'x');
  bool ended = false;
  std::uint16_t error = 0;
  // The socket buffers take a few megabytes before the wait starts.
  for (int i = 0; i < 2'000'000 && !ended && error == 0; ++i) {
    try {
      error = errorOf([&] {
        printer.printText(line);
        printer.endLine();
      });
    } catch (const printer_testing::Ended&) {
      ended = true;
    }
  }
  ASSERT_TRUE(ended) << "error " << error;
  printer_testing::expectAnsweredInsideTheWait(stop);
}

INSTANTIATE_TEST_SUITE_P(Waits, SocketStopTest, testing::Values(Waiting::ForBytesToBeTaken, Waiting::ForTheConnection),
                         [](const testing::TestParamInfo<Waiting>& info) {
                           return info.param == Waiting::ForBytesToBeTaken ? "BytesNotTaken" : "ConnectionNotTaken";
                         });

// Without a watch, or with nothing from outside, the wait is the printer's alone: its
// time-out still ends it.
TEST(SocketPrinterPort, AWatchWithNothingComingLeavesTheTimeOut) {
  printer_testing::FullListener full;
  Printer printer = lpt1Printer({{"TAGWELL_LPT1", "socket://" + full.address()}, {"TAGWELL_LPT_TIMEOUT", "0.5"}});
  printer_testing::OutsideStop stop;
  printer.setWaitWatch(&stop);
  EXPECT_EQ(errorOf([&] { printer.printText("A"); }), 24);
  EXPECT_EQ(stop.answers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, SocketPeerEndTest, testing::Values(PeerEnd::kClose, PeerEnd::kReset),
                         [](const testing::TestParamInfo<PeerEnd>& info) {
                           return info.param == PeerEnd::kClose ? "Closed" : "Reset";
                         });

}  // namespace
