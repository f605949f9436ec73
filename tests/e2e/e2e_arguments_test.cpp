// The command line: --help and --version answer and exit 0 without touching the terminal;
// anything else prints the usage on standard error and exits 2.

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

// Runs the program with its standard input closed and its two outputs captured.
Outcome runWith(std::vector<std::string> arguments) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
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

TEST(Arguments, HelpNamesThePrinterSettings) {
  const Outcome run = runWith({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: tagwell"), std::string::npos) << run.out;
  for (const char* setting : {"TAGWELL_LPT1", "TAGWELL_LPT_TIMEOUT", "socket://", "cups:"}) {
    EXPECT_NE(run.out.find(setting), std::string::npos) << "help does not mention " << setting;
  }
  EXPECT_EQ(run.err, "");
}

TEST(Arguments, VersionIsOneLine) {
  const Outcome run = runWith({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("tagwell ", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
}

TEST(Arguments, AnythingElseIsRefusedWithTheUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--bogus"}, {"labels.TGW"}, {"--help", "--version"}, {""}}) {
    SCOPED_TRACE(arguments.front());
    const Outcome run = runWith(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: tagwell"), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
