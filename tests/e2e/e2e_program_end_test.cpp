// How the program ends and how it refuses to start: "E", a Break at a question, signals
// from outside, a window that is too small and standard streams that are not a terminal.
// Every ending hands the terminal back in the modes it was found in, with the cursor shown.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

// Brings the program to a chosen point, ends it there or lets it refuse to start, and then
// compares exit status, last screen and terminal modes with what is expected. The parameterized
// suites share this fixture: a case says where the program stands and what stops it, and the test
// builds the expected screen from the same case. The checks of the final state come after
// waitExit, because the program may still be drawing or restoring modes until it is gone.
// BlockedPrinter supplies a printer that holds the program up in the middle of printing.
class ProgramEndTest : public TagwellTest {
 protected:
  // The terminal as the program must leave it.
  void expectHandedBack(PtySession& s) {
    // Both sides are turned into text so that a failure prints the two sets of modes next to each
    // other.
    EXPECT_EQ(modesText(s.modesNow()), modesText(s.modesAtStart()))
        << "[step: " << s.currentStep() << "] terminal modes not restored";
    EXPECT_TRUE(s.cursorVisible()) << "[step: " << s.currentStep() << "] cursor left hidden";
    EXPECT_EQ(s.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK)
        << "[step: " << s.currentStep() << "] cursor shape not the terminal's own again";
    EXPECT_FALSE(s.alternateScreenUsed());
  }
};

TEST_F(ProgramEndTest, ExitClearsTheScreenAndLeavesTheCursorOnRow2) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "E"));
  s.step("the end after E");
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  EXPECT_TRUE(screenMatches(s, ExpectedScreen()));
  EXPECT_EQ(s.cursor(), (Position{2, 1}));
  expectHandedBack(s);
}

// The point at which Ctrl+C is sent. ErrorPause needs an empty directory, since the failed listing
// is what brings up the message.
enum class Where { MainMenu, TypingAField, ErrorPause };

struct BreakCase {
  const char* name;
  Where where;
  bool emptyDirectory;
  // The rows the program shows besides the main screen, ending with "*Break*".
  std::vector<std::pair<int, std::string>> rows;
  // One row below "*Break*", in column 1: for a field typed on row 5, Break stands on row 6 and
  // the cursor ends on row 7.
  Position cursorAfter;
};

// GoogleTest finds this overload by the argument's type and prints the case by its name instead of
// as raw bytes.
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class BreakTest : public ProgramEndTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTest, CtrlCWritesBreakBelowTheCursorAndEnds) {
  const BreakCase& c = GetParam();
  if (!c.emptyDirectory) seed();
  PtySession& s = start();
  if (c.where == Where::MainMenu) {
    ASSERT_TRUE(atMainMenu());
    s.send("\x03");
  } else if (c.where == Where::TypingAField) {
    ASSERT_TRUE(answer(kMenuPrompt, "N"));
    ASSERT_TRUE(s.waitForCursor({5, 8}));
    s.send("abc");
    ASSERT_TRUE(s.waitForCursor({5, 11}));
    s.send("\x03");
  } else {
    // Typed ahead while the error message waits: taken when the main menu reads a key.
    ExpectedScreen failed = mainScreen();
    failed.put(23, 1, "ERROR # 53 FILE NOT FOUND");
    ASSERT_TRUE(waitForScreen(s, failed, std::nullopt));
    s.send("\x03");
  }
  s.step(std::string("the end by Break ") + c.name);
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  // Row 23 is not put on this screen, so in the error-pause case the message must have been
  // blanked before the Break was taken.
  ExpectedScreen screen = mainScreen(c.emptyDirectory ? std::vector<std::string>{}
                                                      : std::vector<std::string>{kSeedEntry});
  for (const auto& [row, text] : c.rows) screen.put(row, 1, text);
  EXPECT_TRUE(screenMatches(s, screen));
  EXPECT_EQ(s.cursor(), c.cursorAfter);
  expectHandedBack(s);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BreakTest,
    testing::Values(
        BreakCase{"at the main menu", Where::MainMenu, false,
                  {{10, std::string(kMenuPrompt)}, {11, "*Break*"}}, {12, 1}},
        BreakCase{"while a field is typed", Where::TypingAField, false,
                  {{5, "LINE 1:abc"}, {6, "*Break*"}}, {7, 1}},
        BreakCase{"typed ahead during the error pause", Where::ErrorPause, true,
                  {{10, std::string(kMenuPrompt)}, {11, "*Break*"}}, {12, 1}}),
    caseName<BreakCase>);

struct SignalCase {
  const char* name;
  int signal;
  // The text form of the ending: "exit" with the status, or "signal" with the number the process
  // died of. An exit forced by a signal uses 128 plus its number: SIGTERM is 15, giving 143, and
  // SIGHUP is 1, giving 129.
  const char* end;
  // A Break shows below the question; the other signals end without a word.
  const char* row11;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalTest : public ProgramEndTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, SignalAtAQuestionEndsAndRestoresTheTerminal) {
  const SignalCase& c = GetParam();
  seed();
  PtySession& s = start();
  // The signal must not come before the question is on the screen, or the rows expected below
  // would depend on how far the drawing had got.
  ASSERT_TRUE(atMainMenu());
  s.step(std::string("the end after ") + c.name);
  s.signal(c.signal);
  EXPECT_EQ(s.waitExit().text(), c.end);
  ExpectedScreen screen = mainScreen({kSeedEntry});
  screen.put(10, 1, std::string(kMenuPrompt));
  // An empty text puts nothing, so row 11 is then required to be as blank as on the main screen.
  if (*c.row11) screen.put(11, 1, c.row11);
  EXPECT_TRUE(screenMatches(s, screen));
  expectHandedBack(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         testing::Values(SignalCase{"SIGINT", SIGINT, "exit 0", "*Break*"},
                                         SignalCase{"SIGTERM", SIGTERM, "exit 143", ""},
                                         SignalCase{"SIGHUP", SIGHUP, "exit 129", ""},
                                         // A crash or a quit from outside: the program dies of
                                         // it, but the terminal is given back first.
                                         SignalCase{"SIGQUIT", SIGQUIT, "signal 3", ""},
                                         SignalCase{"SIGSEGV", SIGSEGV, "signal 11", ""}),
                         caseName<SignalCase>);

// A network printer that stops taking bytes keeps the printing waiting for the time-out, here
// a minute. A SIGTERM or SIGHUP that comes meanwhile ends the program at once.
class BlockedPrinter {
 public:
  BlockedPrinter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;  // inherited by the connection, which no one ever reads
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0, so the system picks a free one and getsockname reads it back. Nothing
    // is ever accepted: the backlog completes the connection by itself, and the program can send
    // until the buffers are full.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~BlockedPrinter() { ::close(fd_); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  BlockedPrinter(const BlockedPrinter&) = delete;
  BlockedPrinter& operator=(const BlockedPrinter&) = delete;
  std::string setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class BlockedPrinterTest : public ProgramEndTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(BlockedPrinterTest, ARequestToEndIsTakenWhileThePrinterTakesNoBytes) {
  const SignalCase& c = GetParam();
  seed();
  BlockedPrinter printer;
  StartOptions options;
  options.printer = printer.setting();
  // In seconds. It has to be much longer than the second of standstill awaited below, so that the
  // signal still falls within the printer wait.
  options.extraEnvironment = {"TAGWELL_LPT_TIMEOUT=60"};
  PtySession& s = start(options);
  // Four lines of 60 letters are 240 letters a label, so 30000 copies come to 7.2 million letters:
  // the buffers fill long before the copies run out.
  const std::string wide(60, 'W');
  ASSERT_TRUE(typeNewLabel({wide, wide, wide, wide, "555"}));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "Y"));
  ASSERT_TRUE(answer(kCopiesPrompt, "30000"));
  // The copy count on row 10 stops when the printer's buffers are full and the wait begins.
  s.step("the printing held up by the printer");
  std::string count;
  auto changed = std::chrono::steady_clock::now();
  // Each new text on row 10 restarts the clock, and the row counts as standing still after more
  // than a second without change. The check for the start of the text is needed because the copies
  // question, or a blank row, may stand still too before the printing begins.
  ASSERT_TRUE(s.waitFor(
      [&] {
        const std::string now = s.row(10);
        if (now != count) {
          count = now;
          changed = std::chrono::steady_clock::now();
        }
        return count.starts_with("PRINTING LABEL #") && std::chrono::steady_clock::now() - changed > 1s;
      },
      "the copy count standing still", 60s));
  s.step(std::string("the end after ") + c.name + " while the printer waits");
  const auto sent = std::chrono::steady_clock::now();
  s.signal(c.signal);
  EXPECT_EQ(s.waitExit().text(), c.end);
  // The time is recorded and printed for the reader; what decides the test is the way the program
  // ended.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  RecordProperty("ended_after_ms", std::to_string(ms.count()));
  std::printf("ended %lld ms after %s\n", static_cast<long long>(ms.count()), c.name);
  expectHandedBack(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, BlockedPrinterTest,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM, "exit 143", ""},
                                         SignalCase{"SIGHUP", SIGHUP, "exit 129", ""}),
                         caseName<SignalCase>);

// The size of the window and which of the two standard streams are terminals. A stream marked
// false is replaced: stdin by the null device, stdout by a file.
struct RefusalCase {
  const char* name;
  int rows, columns;
  bool stdinTerminal, stdoutTerminal;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public ProgramEndTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesToStartWithOneLineOnStderr) {
  const RefusalCase& c = GetParam();
  seed();
  StartOptions options;
  options.rows = c.rows;
  options.columns = c.columns;
  // The message is read from a file, apart from the terminal, so that the screen can be required
  // to stay untouched.
  options.err = Stream::file(dir.file("stderr.txt"));
  if (!c.stdinTerminal) options.in = Stream::devNull();
  if (!c.stdoutTerminal) options.out = Stream::file(dir.file("stdout.txt"));
  PtySession& s = start(options);
  // What the user's terminal showed before: it must still show it afterwards.
  s.preload("$ tagwell\r\n");
  s.step(std::string("refusal: ") + c.name);
  EXPECT_EQ(s.waitExit().text(), "exit 1");

  const std::string message = dir.read("stderr.txt").value_or("");
  EXPECT_FALSE(message.empty()) << "no message on stderr";
  // The first line break must be the last character. With an empty message both sides would be the
  // largest size_t and agree, so the check above is the one that catches silence.
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "not one line: " << message;
  ExpectedScreen before(c.rows, c.columns);
  before.put(1, 1, "$ tagwell");
  EXPECT_TRUE(screenMatches(s, before));
  // The preloaded line ends with a line break, which leaves the cursor at the start of row 2;
  // output from the program would have moved it or changed the screen.
  EXPECT_EQ(s.cursor(), (Position{2, 1}));
  if (!c.stdoutTerminal) {
    // The file must exist and be empty: a missing one reads as "(none)" and fails.
    EXPECT_EQ(dir.read("stdout.txt").value_or("(none)"), "");
  }
  EXPECT_EQ(modesText(s.modesNow()), modesText(s.modesAtStart()));
  EXPECT_TRUE(s.cursorVisible());
}

// The first two cases miss the 80 columns by 25 rows by just one, the third misses both, and the
// last two have a window large enough but one stream that is no terminal.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(RefusalCase{"79 columns", 25, 79, true, true},
                    RefusalCase{"24 rows", 24, 80, true, true},
                    RefusalCase{"a small window", 10, 40, true, true},
                    RefusalCase{"stdin not a terminal", 25, 80, false, true},
                    RefusalCase{"stdout not a terminal", 25, 80, true, false}),
    caseName<RefusalCase>);

TEST_F(ProgramEndTest, StartsInAWindowLargerThan80By25) {
  seed();
  StartOptions large;
  large.rows = 30;
  large.columns = 100;
  PtySession& s = start(large);
  s.step("the main screen in the top left corner");
  // The rows and columns keep their numbers from the 80x25 screen; only the expected size grows,
  // so the added area must stay blank.
  ExpectedScreen screen = mainScreen({kSeedEntry}, 30, 100);
  screen.put(10, 1, kMenuPrompt);
  ASSERT_TRUE(waitForScreen(s, screen, kMenuAnswer));
  s.send("E\r");
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  expectHandedBack(s);
}

}  // namespace
}  // namespace e2e
