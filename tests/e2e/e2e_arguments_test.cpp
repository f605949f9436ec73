// The command line in the GNU form: --help and --version answer on standard output and exit
// 0 without touching the terminal; a write error there exits 1 with a message; anything else
// is named in one line on standard error, with the pointer to --help, and exits 2.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string readAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), static_cast<std::size_t>(n));
  return text;
}

// Runs the program with its standard input closed and its two outputs captured (standard
// output goes to `outputPath` instead when one is given).
Outcome runWith(std::vector<std::string> arguments, const char* outputPath = nullptr) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    if (outputPath != nullptr) {
      const int fd = ::open(outputPath, O_WRONLY);
      if (fd < 0) ::_exit(126);
      ::dup2(fd, 1);
    }
    ::dup2(err[1], 2);
    ::close(0);
    std::vector<char*> argv{const_cast<char*>(TAGWELL_BINARY)};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(TAGWELL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome run;
  run.out = readAll(out[0]);
  run.err = readAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(Arguments, HelpNamesThePrinterSettingsAndTheManualInShortLines) {
  const Outcome run = runWith({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: tagwell", 0), 0u) << run.out;
  for (const char* setting :
       {"TAGWELL_LPT1", "TAGWELL_LPT_TIMEOUT", "socket://", "cups:", "CUPS_SERVER", "ESCDELAY", "man tagwell"}) {
    EXPECT_NE(run.out.find(setting), std::string::npos) << "help does not mention " << setting;
  }
  for (const std::string& line : linesOf(run.out)) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(run.err, "");
}

TEST(Arguments, VersionInTheGnuForm) {
  const Outcome run = runWith({"--version"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0].rfind("tagwell ", 0), 0u) << run.out;
  EXPECT_NE(lines[0].find_first_of("0123456789"), std::string::npos) << run.out;
  EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("MIT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("NO WARRANTY"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

// The first option that answers wins, as with GNU programs; an abbreviation is the option.
TEST(Arguments, OptionsAnswerInOrder) {
  const std::string version = runWith({"--version"}).out;
  const std::string help = runWith({"--help"}).out;
  EXPECT_EQ(runWith({"--help", "--version"}).out, help);
  EXPECT_EQ(runWith({"--version", "--help"}).out, version);
  EXPECT_EQ(runWith({"--vers"}).out, version);
  EXPECT_EQ(runWith({"-h"}).out, help) << "-h is --help";
}

struct RefusalCase {
  std::vector<std::string> arguments;
  std::string message;  // the first line on standard error
};

TEST(Arguments, AnythingElseIsNamedInOneLine) {
  const RefusalCase cases[] = {
      {{"--bogus"}, "tagwell: unrecognized option \"--bogus\""},
      {{"-x"}, "tagwell: unrecognized option \"-x\""},
      {{"--help=yes"}, "tagwell: option \"--help\" takes no argument"},
      {{"labels.TGW"}, "tagwell: unexpected argument 'labels.TGW'"},
      {{""}, "tagwell: unexpected argument ''"},
      {{"--", "--help"}, "tagwell: unexpected argument '--help'"},
      {{"--bogus", "--help"}, "tagwell: unrecognized option \"--bogus\""},
      // Nothing of an argument reaches the terminal as a command.
      {{"--\x1b]2;PWNED\a"}, "tagwell: unrecognized option \"--\\x1b]2;PWNED\\x07\""},
      {{"x\x1b[2J"}, "tagwell: unexpected argument 'x\\x1b[2J'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Outcome run = runWith(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message + "\nTry 'tagwell --help' for more information.\n");
  }
}

TEST(Arguments, AWriteErrorOnStandardOutputIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const Outcome run = runWith({option}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tagwell: write error: No space left on device\n");
  }
}

}  // namespace
}  // namespace e2e
