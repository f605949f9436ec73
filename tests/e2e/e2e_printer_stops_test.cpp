// Printers that keep the program waiting and PDF files that cannot be written, end to end:
// the program in its terminal and `tagwell print` stop at once on a request to end, whatever
// the printer time-out; a PDF that is not written is told, never passed over.

#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocol/frames.h"
#include "tests/e2e/tagwell_session.h"
#include "tests/support/needs.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough that ending within it cannot be mistaken for a stop at once.
constexpr const char* kLongTimeOut = "TAGWELL_LPT_TIMEOUT=30";
constexpr double kWellBeforeTheTimeOut = 10;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct ProcessInfo {
  pid_t pid = -1;
  pid_t parent = -1;
  std::string name;
};

std::vector<ProcessInfo> processes() {
  std::vector<ProcessInfo> all;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    ProcessInfo p;
    std::string state;
    if (stat >> p.pid >> p.name >> state >> p.parent) all.push_back(p);
  }
  return all;
}

// The drawing helper of a tagwell started by this test (a child of a child of this process).
pid_t helperOfOurs() {
  const std::vector<ProcessInfo> all = processes();
  for (const ProcessInfo& h : all) {
    if (h.name != "(tagwell-render)") continue;
    for (const ProcessInfo& p : all) {
      if (p.pid == h.parent && p.parent == ::getpid()) return h.pid;
    }
  }
  return -1;
}

// What the process has written so far, files and sockets together.
long long bytesWritten(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  return 0;
}

// What the process has read so far, files and sockets together.
long long bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

pid_t parentOf(pid_t pid) {
  for (const ProcessInfo& p : processes()) {
    if (p.pid == pid) return p.parent;
  }
  return -1;
}

// Whether the process has ended: gone, or a zombie its parent has not yet waited for.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  return !(stat >> id >> name >> state) || state == "Z";
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the process sleeps in poll: it waits on the printer.
bool waitsInPoll(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  return std::getline(wchan, where) && where.find("poll") != std::string::npos;
}

// Waits until `pid` waits on the printer; false after ten seconds.
bool untilItWaits(pid_t pid) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (waitsInPoll(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Whether the process sleeps in a read of its standard input: the helper's wait for the next
// frame, so it has answered everything it was sent.
bool readsItsInput(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  return syscall >> number >> fd && number == SYS_read && fd == "0x0";
}

// Waits until the helper has answered all it was sent; false after ten seconds.
bool untilItHasAnswered(pid_t helper) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (readsItsInput(helper)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The signals the process catches, from /proc (bit n - 1 for signal n).
unsigned long long caughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

bool catches(pid_t pid, int signo) { return (caughtSignals(pid) >> (signo - 1) & 1) != 0; }

// Waits until the program has handed the terminal back and waits on its printers' last work:
// it no longer takes a resize, but takes the requests to end, and sleeps in poll. False
// after ten seconds.
bool untilItWaitsAtTheEnd(pid_t program) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (!catches(program, SIGWINCH) && catches(program, SIGTERM) && waitsInPoll(program)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// What /proc shows of the system call the process sleeps in: its number, arguments, stack
// and program counter, as one line.
std::string systemCall(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  std::getline(syscall, line);
  return line;
}

// The first entry of the poll the process sleeps in, read from its memory at the address the
// call was given; nothing when it is in no poll. The call is read again after the entry: a
// process that left the poll meanwhile has other data there (the entries of the wait for a
// key, say, overwritten by the work the key started), so only an unchanged call counts.
std::optional<pollfd> firstPolled(pid_t pid) {
  const std::string before = systemCall(pid);
  std::istringstream fields(before);
  long number = -1;
  std::string entries;
  if (!(fields >> number >> entries) || (number != SYS_poll && number != SYS_ppoll)) return std::nullopt;
  const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return std::nullopt;
  pollfd first{};
  const auto address = static_cast<off_t>(std::stoull(entries, nullptr, 16));
  const bool read = ::pread(memory, &first, sizeof first, address) == static_cast<ssize_t>(sizeof first);
  ::close(memory);
  if (!read || systemCall(pid) != before) return std::nullopt;
  return first;
}

// Whether the process sleeps in poll on a printer for `events` (POLLOUT: bytes to hand over,
// POLLIN: an answer): the first entry it polls is not one of the standard descriptors, which
// the wait for a key polls (the terminal, 0).
bool waitsOnThePrinter(pid_t pid, short events) {
  const std::optional<pollfd> first = firstPolled(pid);
  return first && first->fd > STDERR_FILENO && first->events == events;
}

// Waits until the process waits on the printer for `events`; false after ten seconds.
bool untilItWaitsOnThePrinter(pid_t pid, short events) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (waitsOnThePrinter(pid, events)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Whether the stopped helper has been sent a job's end it has not read: its input, looked at
// without taking it (through a copy of its descriptor), holds a whole frame of that kind. What
// keeps the test from looking is told in `why`.
bool holdsAJobEnd(pid_t helper, std::string& why) {
  // Through syscall: the C library's header declares these two without C linkage.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, helper, 0));
  const int input = process < 0 ? -1 : static_cast<int>(::syscall(SYS_pidfd_getfd, process, STDIN_FILENO, 0));
  if (input < 0) why = std::string("cannot copy the helper's input: ") + std::strerror(errno);
  if (process >= 0) ::close(process);
  if (input < 0) return false;
  std::vector<char> held(1 << 20);
  const ssize_t n = ::recv(input, held.data(), held.size(), MSG_PEEK | MSG_DONTWAIT);
  ::close(input);
  if (n <= 0) return false;
  render_protocol::FrameReader frames;
  frames.take(std::string_view(held.data(), static_cast<std::size_t>(n)));
  while (const std::optional<render_protocol::Frame> frame = frames.next()) {
    if (frame->kind == render_protocol::kJobEnd) return true;
  }
  return false;
}

// Waits until the program has sent the stopped helper a job's end and sleeps in the wait for
// its answer; a failure after ten seconds. The job's end stays unread, so this holds until the
// program ends.
testing::AssertionResult untilItWaitsForTheJobsEnd(pid_t program, pid_t helper) {
  std::string why;
  for (int tries = 0; tries < 2000 && why.empty(); ++tries) {
    if (holdsAJobEnd(helper, why) && waitsOnThePrinter(program, POLLIN)) return testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return testing::AssertionFailure() << (why.empty() ? "the job's end never waited for the helper" : why);
}

// A network printer that takes the connection and never reads a byte: its small buffer is
// soon full.
class NeverReads {
 public:
  NeverReads() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~NeverReads() {
    if (taken_ >= 0) ::close(taken_);
    ::close(fd_);
  }
  // Takes the connection once it comes; false when none came within ten seconds.
  bool take() {
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, 10'000) != 1) return false;
    taken_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return taken_ >= 0;
  }
  // The connection taken, for a printer that reads; closing it ends the connection.
  int taken() const { return taken_; }
  void close() {
    if (taken_ >= 0) ::close(taken_);
    taken_ = -1;
  }
  NeverReads(const NeverReads&) = delete;
  NeverReads& operator=(const NeverReads&) = delete;
  std::string setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int taken_ = -1;
  int port_ = 0;
};

// A small tmpfs of its own for a disk that is full or turns read-only; mounting needs root.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) { fs::create_directory(path_); }
  ~SmallDisk() {
    if (bound_) ::umount2(path_.c_str(), MNT_DETACH);
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mount(std::string& why) {
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") != 0) {
      why = std::string("mounting a tmpfs was refused (") + std::strerror(errno) + ")";
      return false;
    }
    mounted_ = true;
    return true;
  }
  // Read-only where it is reached (a read-only bind mount over it): a file the helper holds
  // open keeps the disk itself from being remounted.
  bool makeReadOnly() {
    if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    bound_ = true;
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  void fill() {
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string chunk(4096, 'f');
    while (fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, "f", 1) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
  bool bound_ = false;
};

class PrinterStopsTest : public TagwellTest {
 protected:
  // `tagwell print ARGUMENTS` started in the test's directory, its standard error to a file.
  // Standard input is `in` where given, else /dev/null.
  pid_t startPrint(const std::vector<std::string>& arguments, const StartOptions& options, int in = -1) {
    const std::vector<std::string> env = environment(options);
    const std::string err = dir.file("stderr.txt");
    const pid_t child = ::fork();
    if (child == 0) {
      const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int nullFd = ::open("/dev/null", O_RDWR);
      ::dup2(in >= 0 ? in : nullFd, 0);
      ::dup2(nullFd, 1);
      ::dup2(errFd, 2);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      std::vector<char*> argv{const_cast<char*>(TAGWELL_BINARY), const_cast<char*>("print")};
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      ::execve(TAGWELL_BINARY, argv.data(), envp.data());
      ::_exit(127);
    }
    return child;
  }

  // The exit status as a shell shows it; -1 when it did not end within a minute (then killed).
  static int waitEnd(pid_t child) {
    const Clock::time_point start = Clock::now();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (secondsSince(start) > 60) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void writeLabel() const { dir.write("A.TGW", labelFileBytes({"JOHN SMITH", "12 HIGH ST", "SPRINGFIELD", "IL", ""})); }
};

enum class Blocker { kNetworkPrinter, kStoppedHelper };

struct PrintStop {
  const char* name;
  Blocker blocker;
  int signal;
};

void PrintTo(const PrintStop& c, std::ostream* out) { *out << c.name; }

class PrintStopTest : public PrinterStopsTest, public testing::WithParamInterface<PrintStop> {};

// A printer that takes no more bytes (a network printer that never reads, the drawing helper
// stopped from outside) while `tagwell print` sends a large run: the signal ends it at once
// with 128 and its number, long before the printer time-out.
TEST_P(PrintStopTest, ASignalEndsTagwellPrintAtOnce) {
  const PrintStop& c = GetParam();
  writeLabel();
  NeverReads printer;
  StartOptions options;
  options.printer = c.blocker == Blocker::kNetworkPrinter ? printer.setting() : "pdf:" + dir.file("labels.pdf");
  options.extraEnvironment = {kLongTimeOut, std::string("TAGWELL_RENDER=") + TAGWELL_RENDER_BINARY};
  const pid_t child = startPrint({"--copies", "16000000", "A.TGW"}, options);
  pid_t helper = -1;
  if (c.blocker == Blocker::kStoppedHelper) {
    for (int tries = 0; tries < 2000 && helper < 0; ++tries) {
      helper = helperOfOurs();
      if (helper < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(helper, 0) << "no helper was started";
    // Stopped once it has said it is ready (its first write), as a helper that stops later.
    for (int tries = 0; tries < 2000 && bytesWritten(helper) == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  }
  if (c.blocker == Blocker::kNetworkPrinter) {
    ASSERT_TRUE(printer.take());
  }
  ASSERT_TRUE(untilItWaits(child)) << "the printing never waited on the printer";
  const Clock::time_point signalled = Clock::now();
  ASSERT_EQ(::kill(child, c.signal), 0);
  const int status = waitEnd(child);
  const double took = secondsSince(signalled);
  std::printf("ended %.3f s after the signal\n", took);
  EXPECT_EQ(status, 128 + c.signal);
  EXPECT_LT(took, kWellBeforeTheTimeOut);
  EXPECT_THAT(dir.read("stderr.txt").value_or(""),
              testing::MatchesRegex("tagwell print: LPT1: stopped by a signal while printing A.TGW \\(copy [0-9]+ of "
                                    "16000000\\)\n"));
  if (helper > 0) {
    ::kill(helper, SIGCONT);
    EXPECT_TRUE(processGone(helper)) << "the helper is ended with the command";
  }
}

INSTANTIATE_TEST_SUITE_P(Blockers, PrintStopTest,
                         testing::Values(PrintStop{"NetworkPrinterTerm", Blocker::kNetworkPrinter, SIGTERM},
                                         PrintStop{"NetworkPrinterHangUp", Blocker::kNetworkPrinter, SIGHUP},
                                         PrintStop{"NetworkPrinterInterrupt", Blocker::kNetworkPrinter, SIGINT},
                                         PrintStop{"StoppedHelperTerm", Blocker::kStoppedHelper, SIGTERM}),
                         [](const testing::TestParamInfo<PrintStop>& info) { return std::string(info.param.name); });

TEST_F(PrinterStopsTest, TagwellPrintToAFullDiskSaysWhatFailedAndEndsWithOne) {
  writeLabel();
  SmallDisk disk(dir.file("disk"));
  std::string why;
  if (!disk.mount(why)) TAGWELL_NEEDS(why);
  disk.fill();
  StartOptions options;
  const std::string pdf = dir.file("disk/labels.pdf");
  options.printer = "pdf:" + pdf;
  options.extraEnvironment = {std::string("TAGWELL_RENDER=") + TAGWELL_RENDER_BINARY};
  const int status = waitEnd(startPrint({"--copies", "20", "A.TGW"}, options));
  EXPECT_EQ(status, 1);
  const std::string told = dir.read("stderr.txt").value_or("");
  EXPECT_THAT(told, testing::AllOf(testing::StartsWith("tagwell print: LPT1: error 25 Device Fault at the end of the "
                                                       "print job: cannot write "),
                                   testing::HasSubstr(pdf), testing::EndsWith(": No space left on device\n")));
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_FALSE(fs::exists(pdf));
}

// The program itself: a helper stopped after a first print, then a large print, then SIGTERM.
TEST_F(PrinterStopsTest, TheProgramEndsAtOnceOnSigtermWhileTheHelperIsStopped) {
  seed();
  StartOptions options;
  options.printer = "pdf:" + dir.file("labels.pdf");
  options.extraEnvironment = {kLongTimeOut};
  PtySession& s = start(options);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "1"));
  // The job's end is answered once the file is there; the answer's frame follows at once.
  ASSERT_TRUE(s.waitFor([&] { return fs::exists(dir.file("labels.pdf")); }, "the PDF of the first print"));
  const pid_t helper = helperOfOurs();
  ASSERT_GT(helper, 0);
  ASSERT_TRUE(untilItHasAnswered(helper)) << "the helper never answered the first job's end";
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  const pid_t program = parentOf(helper);
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "20000"));
  // Not the wait for the keys, which polls too.
  ASSERT_TRUE(untilItWaitsOnThePrinter(program, POLLOUT)) << "the printing never waited on the helper";
  const Clock::time_point signalled = Clock::now();
  s.signal(SIGTERM);
  // Its end as the system sees it (the session reaps it in slices of its own).
  while (!hasEnded(program) && secondsSince(signalled) < 60) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double took = secondsSince(signalled);
  const ProcessEnd end = s.waitExit(std::chrono::seconds(60));
  std::printf("ended %.3f s after the signal\n", took);
  EXPECT_EQ(end.text(), "exit 143");
  EXPECT_LT(took, kWellBeforeTheTimeOut);
  ::kill(helper, SIGCONT);
  EXPECT_TRUE(processGone(helper)) << "the helper is ended with the program";
}

enum class When { kAtTheMenu, kAfterAPrint, kAtTheEnd };

struct RestStop {
  const char* name;
  When when;
  int signal;  // 0: Ctrl-C typed
  const char* end;
  const char* unconfirmed;  // what the helper did not confirm, as told
};

void PrintTo(const RestStop& c, std::ostream* out) { *out << c.name; }

class RestStopTest : public PrinterStopsTest, public testing::WithParamInterface<RestStop> {};

// The helper stops after the first print has been confirmed; the program, at its main menu,
// waiting for the answer to a second print's job end, or at its end with the terminal handed
// back (waiting for the helper's last answer), is asked to end: it ends at once, not after
// the printer time-out, and says on standard error what the helper did not confirm. The PDF
// of the first print stays.
TEST_P(RestStopTest, TheProgramEndsAtOnceAndSaysWhatTheHelperDidNotConfirm) {
  const RestStop& c = GetParam();
  seed();
  StartOptions options;
  options.printer = "pdf:" + dir.file("labels.pdf");
  options.extraEnvironment = {kLongTimeOut};
  options.err = Stream::file(dir.file("stderr.txt"));
  PtySession& s = start(options);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "1"));
  ASSERT_TRUE(s.waitFor([&] { return fs::exists(dir.file("labels.pdf")); }, "the PDF of the first print"));
  const std::uintmax_t printed = fs::file_size(dir.file("labels.pdf"));
  const pid_t helper = helperOfOurs();
  ASSERT_GT(helper, 0);
  ASSERT_TRUE(untilItHasAnswered(helper)) << "the helper never answered the first job's end";
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  const pid_t program = parentOf(helper);
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  if (c.when == When::kAfterAPrint) {
    ASSERT_TRUE(answer(kPrintPrompt, "Y"));
    ASSERT_TRUE(answer(kCopiesPrompt, "1"));
    ASSERT_TRUE(untilItWaitsForTheJobsEnd(program, helper));
  } else {
    ASSERT_TRUE(answer(kPrintPrompt, "N"));
    ASSERT_TRUE(answer(kSavePrompt, "N"));
    ASSERT_TRUE(answer(kDeletePrompt, "N"));
    ASSERT_TRUE(atMainMenu());
  }
  if (c.when == When::kAtTheEnd) {
    s.send("E\r");
    ASSERT_TRUE(untilItWaitsAtTheEnd(program)) << "the program never waited for the helper at its end";
  } else if (c.when == When::kAtTheMenu) {
    ASSERT_TRUE(untilItWaits(program)) << "the program never waited for a key";
  }
  const Clock::time_point signalled = Clock::now();
  if (c.signal != 0) {
    s.signal(c.signal);
  } else {
    s.send("\x03");
  }
  while (!hasEnded(program) && secondsSince(signalled) < 60) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double took = secondsSince(signalled);
  const ProcessEnd end = s.waitExit(std::chrono::seconds(60));
  std::printf("ended %.3f s after the request\n", took);
  // Well under the 30-second time-out it waited before, with room for a loaded machine.
  EXPECT_LT(took, 2);
  EXPECT_EQ(end.text(), c.end);
  EXPECT_EQ(dir.read("stderr.txt").value_or(""),
            std::string("tagwell: LPT1: error 24 Device Timeout: the program was asked to end before tagwell-render "
                        "confirmed ") + c.unconfirmed + "\n");
  EXPECT_EQ(fs::file_size(dir.file("labels.pdf")), printed);
  ::kill(helper, SIGCONT);
  EXPECT_TRUE(processGone(helper)) << "the helper is ended with the program";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RestStopTest,
    testing::Values(RestStop{"TermAtTheMenu", When::kAtTheMenu, SIGTERM, "exit 143", "the end of its work"},
                    RestStop{"HangUpAtTheMenu", When::kAtTheMenu, SIGHUP, "exit 129", "the end of its work"},
                    // The Break ends the program with 0; the helper's silence makes it 1.
                    RestStop{"CtrlCAtTheMenu", When::kAtTheMenu, 0, "exit 1", "the end of its work"},
                    RestStop{"TermAfterAPrint", When::kAfterAPrint, SIGTERM, "exit 143", "the print job"},
                    // The Break is typed while the job's end waits, not at a question.
                    RestStop{"CtrlCAfterAPrint", When::kAfterAPrint, 0, "exit 1", "the print job"},
                    RestStop{"TermAtTheEnd", When::kAtTheEnd, SIGTERM, "exit 143", "the end of its work"},
                    RestStop{"HangUpAtTheEnd", When::kAtTheEnd, SIGHUP, "exit 129", "the end of its work"},
                    // The terminal is handed back: Ctrl-C is the shell's SIGINT.
                    RestStop{"CtrlCAtTheEnd", When::kAtTheEnd, 0, "exit 130", "the end of its work"}),
    [](const testing::TestParamInfo<RestStop>& info) { return std::string(info.param.name); });

// `tagwell print` takes SIGINT from its start, even when started with it ignored (in the
// background of a script): a helper that stops before it says it is ready does not hold the
// command up for the time-out, and the command ends with 130.
TEST_F(PrinterStopsTest, SigintEndsTagwellPrintWhileTheHelperStarts) {
  writeLabel();
  const std::string pidFile = dir.file("helper.pid");
  const std::string script = dir.file("stopped-render");
  dir.write("stopped-render", "#!/bin/sh\necho $$ > '" + pidFile + "'\nkill -STOP $$\nexec '" +
                                  TAGWELL_RENDER_BINARY + "' \"$@\"\n");
  ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
  StartOptions options;
  options.printer = "pdf:" + dir.file("labels.pdf");
  options.extraEnvironment = {kLongTimeOut, "TAGWELL_RENDER=" + script};
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGINT, &ignored, &before);
  const pid_t child = startPrint({"A.TGW"}, options);
  ::sigaction(SIGINT, &before, nullptr);
  pid_t helper = -1;
  for (int tries = 0; tries < 2000 && helper <= 0; ++tries) {
    std::ifstream in(pidFile);
    if (!(in >> helper)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(helper, 0) << "the helper was not started";
  ASSERT_TRUE(untilItWaits(child)) << "the command never waited for the helper";
  const Clock::time_point signalled = Clock::now();
  ASSERT_EQ(::kill(child, SIGINT), 0);
  const int status = waitEnd(child);
  const double took = secondsSince(signalled);
  std::printf("ended %.3f s after the signal\n", took);
  EXPECT_EQ(status, 130);
  EXPECT_LT(took, 2);
  EXPECT_EQ(dir.read("stderr.txt").value_or(""),
            "tagwell print: stopped by a signal while starting the printer; nothing was printed\n");
  EXPECT_TRUE(processGone(helper)) << "the helper is ended with the command";
}

// A list of names that never comes (a pipe whose writer waits) does not hold `tagwell print` up
// either: SIGINT ends the reading at once, with 130 and nothing printed.
TEST_F(PrinterStopsTest, SigintEndsTagwellPrintWhileItReadsTheNames) {
  writeLabel();
  int names[2];
  ASSERT_EQ(::pipe(names), 0);
  StartOptions options;
  options.extraEnvironment = {kLongTimeOut};
  const pid_t child = startPrint({"-"}, options, names[0]);
  ::close(names[0]);
  bool reading = false;
  for (int tries = 0; tries < 2000 && !(reading = readsItsInput(child)); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(reading) << "the command never waited for the names";
  const Clock::time_point signalled = Clock::now();
  ASSERT_EQ(::kill(child, SIGINT), 0);
  const int status = waitEnd(child);
  const double took = secondsSince(signalled);
  ::close(names[1]);
  EXPECT_EQ(status, 130);
  EXPECT_LT(took, 2);
  EXPECT_EQ(dir.read("stderr.txt").value_or(""),
            "tagwell print: stopped by a signal while reading the names; nothing was printed\n");
  EXPECT_FALSE(dir.read("LPT1.PRN").has_value()) << "nothing is printed";
}

constexpr long long kAMegabyte = 1 << 20;

// The helper is killed while `tagwell print` sends a large run: the labels it took were never
// drawn, so they are told as reached but not printed, never as sent in full.
TEST_F(PrinterStopsTest, TagwellPrintTellsLabelsTheHelperNeverConfirmedAsNotPrinted) {
  writeLabel();
  StartOptions options;
  options.printer = "pdf:" + dir.file("labels.pdf");
  options.extraEnvironment = {kLongTimeOut, std::string("TAGWELL_RENDER=") + TAGWELL_RENDER_BINARY};
  const pid_t child = startPrint({"--copies", "16000000", "A.TGW"}, options);
  pid_t helper = -1;
  for (int tries = 0; tries < 2000 && helper < 0; ++tries) {
    helper = helperOfOurs();
    if (helper < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(helper, 0) << "no helper was started";
  // Killed once labels have gone to it: it has read a megabyte since its greeting (its
  // first write; what it read before that was its fonts and settings).
  for (int tries = 0; tries < 2000 && bytesWritten(helper) == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const long long atStart = bytesRead(helper);
  for (int tries = 0; tries < 2000 && bytesRead(helper) - atStart < kAMegabyte; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(bytesRead(helper) - atStart, kAMegabyte) << "no labels went to the helper";
  ASSERT_EQ(::kill(helper, SIGKILL), 0);
  EXPECT_EQ(waitEnd(child), 1);
  EXPECT_THAT(dir.read("stderr.txt").value_or(""),
              testing::MatchesRegex("tagwell print: LPT1: error 25 Device Fault while printing A\\.TGW "
                                    "\\(copy [0-9]+ of 16000000\\)\n"
                                    "tagwell print: reached LPT1 but not confirmed printed \\(tagwell-render has "
                                    "ended\\): A\\.TGW \\([0-9]+ copies\\)\n"));
  EXPECT_FALSE(fs::exists(dir.file("labels.pdf")));
}

enum class Spoilt { kFolderGone, kReadOnly, kFull };

struct Unwritable {
  const char* name;
  Spoilt spoilt;
  const char* why;
};

void PrintTo(const Unwritable& c, std::ostream* out) { *out << c.name; }

class UnwritablePdfTest : public PrinterStopsTest, public testing::WithParamInterface<Unwritable> {};

// The PDF's folder goes, turns read-only or fills up after the start: the print's job end
// shows error 25 at once, and since those labels never reached the file, the program's end
// says so on standard error and ends with 1.
TEST_P(UnwritablePdfTest, IsErrorTwentyFiveAtTheJobsEndAndToldAtTheProgramsEnd) {
  const Unwritable& c = GetParam();
  seed();
  SmallDisk disk(dir.file("out"));
  std::string why;
  if (c.spoilt != Spoilt::kFolderGone && !disk.mount(why)) TAGWELL_NEEDS(why);
  const std::string pdf = dir.file("out/labels.pdf");
  StartOptions options;
  options.printer = "pdf:" + pdf;
  options.err = Stream::file(dir.file("stderr.txt"));
  PtySession& s = start(options);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "1"));
  ASSERT_TRUE(s.waitFor([&] { return fs::exists(pdf); }, "the PDF of the first print"));
  switch (c.spoilt) {
    case Spoilt::kFolderGone:
      fs::remove_all(dir.file("out"));
      break;
    case Spoilt::kReadOnly:
      ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
      break;
    case Spoilt::kFull:
      disk.fill();
      break;
  }
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "30"));
  s.step("the job's end");
  ASSERT_TRUE(s.waitFor([&] { return s.row(23).rfind("ERROR # 25", 0) == 0; }, "error 25 on row 23"));
  ASSERT_TRUE(answer(kMenuPrompt, "E"));
  EXPECT_EQ(s.waitExit().text(), "exit 1");
  EXPECT_THAT(dir.read("stderr.txt").value_or(""),
              testing::AllOf(testing::StartsWith("tagwell: LPT1: error 25 Device Fault: "), testing::HasSubstr(pdf),
                             testing::HasSubstr(c.why)));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnwritablePdfTest,
    testing::Values(Unwritable{"FolderGone", Spoilt::kFolderGone, "No such file or directory"},
                    Unwritable{"ReadOnly", Spoilt::kReadOnly, "Read-only file system"},
                    Unwritable{"Full", Spoilt::kFull, "No space left on device"}),
    [](const testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

}  // namespace
// A Zebra printer on the network that takes the first print's label and closes the
// connection: the next print's job end is error 25 on row 23, as any device fault, and the
// label it took arrived whole.
TEST_F(PrinterStopsTest, AZebraThatClosesTheConnectionIsErrorTwentyFiveAtTheJobsEnd) {
  NeverReads zebra;
  std::string taken;
  std::thread printer([&] {
    if (!zebra.take()) return;
    char buffer[512];
    ssize_t n = 0;
    while (taken.find("^XZ") == std::string::npos && (n = ::recv(zebra.taken(), buffer, sizeof buffer, 0)) > 0) {
      taken.append(buffer, static_cast<std::size_t>(n));
    }
    zebra.close();
  });
  seed();
  StartOptions options;
  options.printer = "zpl:" + zebra.setting();
  options.extraEnvironment = {kLongTimeOut, std::string("TAGWELL_RENDER=") + TAGWELL_RENDER_BINARY};
  PtySession& s = start(options);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "1"));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  printer.join();
  EXPECT_NE(taken.find("^XA"), std::string::npos) << "the first label came whole";
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "30"));
  s.step("the job's end");
  ASSERT_TRUE(s.waitFor([&] { return s.row(23).rfind("ERROR # 25", 0) == 0; }, "error 25 on row 23"));
  ASSERT_TRUE(answer(kMenuPrompt, "E"));
  EXPECT_EQ(s.waitExit().text(), "exit 0");
}

}  // namespace e2e
