// `tagwell import` run as the real binary where a careless or hostile user runs it: two
// imports into one folder at once, an import killed at any moment, and an endless input
// under a memory limit.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// `tagwell ARGUMENTS` started in `folder`, its standard input the file `input` (or the pipe
// end `inFd`), its outputs into files of the test's own folder, optionally with its address
// space limited.
struct Started {
  pid_t pid = -1;
};

struct Launch {
  std::vector<std::string> arguments;
  std::string folder;
  std::string input;  // a file; empty: `inFd`
  int inFd = -1;
  std::string outFile, errFile;
  rlim_t addressSpace = RLIM_INFINITY;
};

Started start(const Launch& launch) {
  std::vector<std::string> strings{TAGWELL_BINARY};
  for (const std::string& a : launch.arguments) strings.push_back(a);
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string lang = "LANG=C.UTF-8";
  char* envp[] = {lang.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = launch.input.empty() ? launch.inFd : ::open(launch.input.c_str(), O_RDONLY);
    const int out = ::open(launch.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(launch.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    if (launch.addressSpace != RLIM_INFINITY) {
      const rlimit limit{launch.addressSpace, launch.addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    if (::chdir(launch.folder.c_str()) != 0) ::_exit(127);
    ::execve(TAGWELL_BINARY, argv.data(), envp);
    ::_exit(127);
  }
  return {pid};
}

// The exit status, or 128 and the signal's number.
int waitFor(Started started) {
  int status = 0;
  if (::waitpid(started.pid, &status, 0) != started.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The five lines of a whole label file: whole blocks, five lines ended by 13, 10, then 26.
std::optional<std::vector<std::string>> wholeLabel(const std::string& bytes) {
  if (bytes.empty() || bytes.size() % 128 != 0) return std::nullopt;
  const std::size_t end = bytes.find('\x1a');
  if (end == std::string::npos) return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < end;) {
    const std::size_t lineEnd = bytes.find("\r\n", at);
    if (lineEnd == std::string::npos || lineEnd >= end) return std::nullopt;
    lines.push_back(bytes.substr(at, lineEnd - at));
    at = lineEnd + 2;
  }
  if (lines.size() != 5) return std::nullopt;
  return lines;
}

// The label files of a folder, by name; a file that is not a whole label has no lines.
std::map<std::string, std::optional<std::vector<std::string>>> labelsIn(const TempDirectory& folder) {
  std::map<std::string, std::optional<std::vector<std::string>>> labels;
  for (const std::string& name : folder.names()) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TGW") == 0) {
      labels[name] = wholeLabel(fileText(folder.file(name)));
    }
  }
  return labels;
}

class ImportSafetyTest : public testing::Test {
 protected:
  TempDirectory work;  // inputs and outputs of the runs

  std::string writeInput(const std::string& name, const std::string& csv) const {
    work.write(name, csv);
    return work.file(name);
  }
  Launch importing(const std::string& input, const TempDirectory& into, const std::string& tag,
                   std::vector<std::string> options = {}) const {
    Launch launch;
    launch.arguments = {"import"};
    for (std::string& o : options) launch.arguments.push_back(std::move(o));
    launch.arguments.push_back("-");
    launch.folder = into.path();
    launch.input = input;
    launch.outFile = work.file(tag + ".out");
    launch.errFile = work.file(tag + ".err");
    return launch;
  }
};

// Rows named N0, N1 ...: line 1 tells which input and which row it is.
std::string namedRows(const std::string& who, int rows) {
  std::string csv = "name,line1,line2,line3,line4,phone\n";
  for (int i = 0; i < rows; ++i) {
    csv += "N" + std::to_string(i) + "," + who + " " + std::to_string(i) + "," + std::to_string(i) +
           " Main St,Springfield,IL 62701,555-1234\n";
  }
  return csv;
}

TEST_F(ImportSafetyTest, TwoImportsOfTheSameNamesAtOnceKeepEveryRowsLabel) {
  constexpr int kRows = 4000;
  const TempDirectory into;
  const std::string a = writeInput("a.csv", namedRows("A", kRows));
  const std::string b = writeInput("b.csv", namedRows("B", kRows));
  const Started first = start(importing(a, into, "a"));
  const Started second = start(importing(b, into, "b"));
  EXPECT_EQ(waitFor(first), 0) << fileText(work.file("a.err"));
  EXPECT_EQ(waitFor(second), 0) << fileText(work.file("b.err"));

  // Every label of both inputs, once: none was written over by the other import.
  std::multiset<std::string> found;
  for (const auto& [name, lines] : labelsIn(into)) {
    ASSERT_TRUE(lines) << name << " is not a whole label";
    found.insert((*lines)[0]);
  }
  std::multiset<std::string> expected;
  for (int i = 0; i < kRows; ++i) {
    expected.insert("A " + std::to_string(i));
    expected.insert("B " + std::to_string(i));
  }
  EXPECT_EQ(found.size(), expected.size());
  EXPECT_TRUE(found == expected) << "labels lost or doubled";
  // Each says what it did, and neither replaced a file.
  for (const char* run : {"a.out", "b.out"}) {
    const std::string summary = fileText(work.file(run));
    EXPECT_EQ(summary.rfind("4000 labels written", 0), 0u) << summary;
    EXPECT_EQ(summary.find("replacing"), std::string::npos) << summary;
  }
}

// Rows of three blocks each, so that a label is written in several steps.
std::string longRows(int rows) {
  std::string csv = "name,line1,line2,line3,line4,phone\n";
  const std::string padding(60, 'x');
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    csv += "K" + n + ",Person " + n + " " + padding + "," + n + " Main St " + padding + ",Springfield " + padding +
           ",IL 62701 " + padding + ",555-" + n + "\n";
  }
  return csv;
}

TEST_F(ImportSafetyTest, AnImportKilledAtAnyMomentLeavesOnlyWholeLabels) {
  constexpr int kRows = 3000;
  const std::string input = writeInput("rows.csv", longRows(kRows));
  std::map<std::string, std::vector<std::string>> expected;
  std::chrono::microseconds runTime{};
  {
    // One whole run: the labels as they must read, and how long an import takes.
    const TempDirectory into;
    const auto began = Clock::now();
    ASSERT_EQ(waitFor(start(importing(input, into, "whole"))), 0) << fileText(work.file("whole.err"));
    const auto took = Clock::now() - began;
    for (const auto& [name, lines] : labelsIn(into)) {
      ASSERT_TRUE(lines) << name;
      expected[name] = *lines;
    }
    ASSERT_EQ(expected.size(), std::size_t{kRows});
    runTime = std::chrono::duration_cast<std::chrono::microseconds>(took);
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> moment(0, runTime.count());
  int cutInTheMiddle = 0;
  for (int round = 0; round < 25; ++round) {
    const TempDirectory into;
    const long after = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(after) + " us of about " + std::to_string(runTime.count()));
    const Started run = start(importing(input, into, "killed"));
    std::this_thread::sleep_for(std::chrono::microseconds(after));
    ::kill(run.pid, SIGKILL);
    waitFor(run);
    const auto labels = labelsIn(into);
    for (const auto& [name, lines] : labels) {
      ASSERT_TRUE(lines) << name << " is not a whole label";
      ASSERT_TRUE(expected.count(name)) << name;
      EXPECT_EQ(*lines, expected[name]) << name;
    }
    // Nothing else is left behind under a name the listing or a user would see.
    for (const std::string& name : into.names()) {
      EXPECT_TRUE(name[0] == '.' || labels.count(name)) << name;
    }
    if (!labels.empty() && labels.size() < expected.size()) ++cutInTheMiddle;
  }
  EXPECT_GT(cutInTheMiddle, 0) << "no kill came while labels were being written";
}

// An input far larger than the memory the import may take is read a row at a time: under a
// limit of 256 MB of address space, 256 MB of rows (each a field of 4 KB in a column not used)
// are all taken, and the import ends normally. (An input that never ends inside one row is
// refused with a message: see the bulk commands' test of an endless import.)
TEST_F(ImportSafetyTest, AnInputLargerThanTheMemoryLimitIsReadInBoundedMemory) {
  constexpr rlim_t kLimit = rlim_t{256} << 20;
  constexpr std::size_t kInput = std::size_t{256} << 20;
  constexpr std::size_t kRowBytes = 4096;
  const TempDirectory into;
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  Launch launch = importing("", into, "large", {"--columns", "-,line1"});
  launch.inFd = pipeFds[0];
  launch.addressSpace = kLimit;
  const Started run = start(launch);
  ::close(pipeFds[0]);
  ::signal(SIGPIPE, SIG_IGN);
  std::string chunk;
  while (chunk.size() < (std::size_t{1} << 16)) chunk += std::string(kRowBytes - 2, 'x') + ",\n";
  std::size_t written = 0;
  while (written < kInput) {
    const ssize_t n = ::write(pipeFds[1], chunk.data(), chunk.size());
    if (n <= 0) break;  // the import has ended
    written += static_cast<std::size_t>(n);
  }
  ::close(pipeFds[1]);
  const int status = waitFor(run);
  EXPECT_EQ(written, kInput) << "the import stopped reading";
  // Rows that are all empty give no label: said, with the exit status 1.
  EXPECT_EQ(status, 1) << fileText(work.file("large.err"));
  EXPECT_EQ(fileText(work.file("large.err")), "tagwell import: standard input has no rows but empty ones; nothing was "
                                              "imported\n");
  EXPECT_EQ(fileText(work.file("large.out")),
            "0 labels written, 0 rows refused, " + std::to_string(kInput / kRowBytes) + " empty rows passed over\n");
  EXPECT_EQ(into.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
