// The terminal back end on a pseudo-terminal: taking and handing back the terminal, keys in
// raw mode, the signals, and the picture as a terminal emulator shows it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/code_page.h"
#include "console/screen.h"
#include "console/terminal/terminal.h"
#include "tests/support/process_variables.h"
#include "tests/support/fakes.h"
#include "tests/unit/console/terminal/terminal_test_vterm.h"

namespace {

using console::Key;
using console::NamedKey;
using console::Screen;
using console::TerminalBackend;
using terminal_test::EmulatedTerminal;

// Thrown by the end callback, as the program's own end does, to leave the wait.
struct Terminated {
  int signo;
};

constexpr int kPatience = 5000;  // ms; only a broken back end makes a read wait this long

class BackendTest : public ::testing::Test {
 protected:
  BackendTest() { openPty(25, 80); }
  ~BackendTest() override {
    ::close(master_);
    ::close(slave_);
  }

  void openPty(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    ::tcgetattr(slave_, &before_);
  }
  void resizePty(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  TerminalBackend::Options options() {
    TerminalBackend::Options o;
    o.inFd = slave_;
    o.outFd = slave_;
    o.term = "xterm-256color";
    o.breakFlag = &breakFlag;
    o.onTerminate = [](int signo) { throw Terminated{signo}; };
    o.utf8 = true;
    return o;
  }

  void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Reads from the terminal's other side until `done` holds for what came so far.
  std::string readUntil(const std::function<bool(const std::string&)>& done) {
    std::string bytes;
    while (!done(bytes)) {
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, kPatience) <= 0) {
        ADD_FAILURE() << "the terminal got no more output";
        break;
      }
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // Feeds the emulator with what comes until `done` holds.
  void readInto(EmulatedTerminal& shown, const std::function<bool()>& done) {
    readUntil([&](const std::string& got) {
      shown.feed(got.substr(fed_));
      fed_ = got.size();
      return done();
    });
    fed_ = 0;
  }
  // Everything the back end wrote since the last call.
  std::string output(const TerminalBackend& backend) {
    const std::uint64_t total = backend.bytesWritten();
    std::string bytes = readUntil([&](const std::string& got) { return received_ + got.size() >= total; });
    received_ = total;
    return bytes;
  }

  void drawGrid() {
    screen.start();
    screen.moveCursor(1, 1);
    screen.printText("TAGWELL  MAILING LABEL PROGRAM");
    screen.moveCursor(10, 1);
    screen.printText("ENTER O, N, P OR E:");
    screen.moveCursor(25, 1);
    screen.printText("ROW 25 \xb0\xb1\xb2");
    screen.moveCursor(10, 20);
  }
  void expectShowsGrid(const EmulatedTerminal& shown) {
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        ASSERT_EQ(shown.at(r, c), console::toUnicode(screen.cell(r, c).code)) << "row " << r << " column " << c;
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::uint64_t received_ = 0;
  std::size_t fed_ = 0;
  std::atomic<bool> breakFlag{false};
  testing_support::FakeClock clock;
  testing_support::RecordingSpeaker speaker{clock};
  Screen screen{clock, speaker};
  EmulatedTerminal term;
};

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

bool handlerInstalled(int signo) {
  struct sigaction current {};
  ::sigaction(signo, nullptr, &current);
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

struct RefusalCase {
  const char* name;
  int rows;
  int columns;
  const char* term;
  bool pipeInput;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class BackendRefusalTest : public BackendTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BackendRefusalTest, OpenRefusesAndLeavesTheTerminalAlone) {
  const auto& p = GetParam();
  resizePty(p.rows, p.columns);
  auto o = options();
  o.term = p.term;
  int fds[2] = {-1, -1};
  if (p.pipeInput) {
    ASSERT_EQ(::pipe(fds), 0);
    o.inFd = fds[0];
  }
  TerminalBackend backend(o);
  try {
    backend.open();
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(p.message), std::string::npos) << error.what();
  }
  EXPECT_FALSE(backend.isOpen());
  termios now{};
  ::tcgetattr(slave_, &now);
  EXPECT_TRUE(sameModes(now, before_));
  EXPECT_FALSE(handlerInstalled(SIGINT));
  EXPECT_EQ(backend.bytesWritten(), 0u);
  if (p.pipeInput) {
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BackendRefusalTest,
    ::testing::Values(RefusalCase{"notATerminal", 25, 80, "xterm-256color", true, "must be a terminal"},
                      RefusalCase{"narrow", 25, 79, "xterm-256color", false, "at least 80 columns by 25 rows (it is 79 by 25)"},
                      RefusalCase{"short", 24, 80, "xterm-256color", false, "(it is 80 by 24)"},
                      RefusalCase{"unknownType", 25, 80, "no-such-terminal", false, "unknown terminal type"},
                      // A type that would retitle the terminal is named with its controls written out.
                      RefusalCase{"controlsInType", 25, 80, "x\x1b]2;PWNED\a", false,
                                  "unknown terminal type \"x\\x1b]2;PWNED\\x07\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendTest, OpenTakesRawModeAndHandBackRestoresEverything) {
  TerminalBackend backend(options());
  backend.open();
  termios raw{};
  ::tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | INLCR), 0u);
  EXPECT_TRUE(handlerInstalled(SIGINT));
  EXPECT_TRUE(handlerInstalled(SIGWINCH));

  drawGrid();
  screen.setCursorVisible(true);
  backend.present(screen);
  screen.setCursorVisible(false);
  backend.present(screen);
  term.feed(output(backend));
  expectShowsGrid(term);
  EXPECT_FALSE(term.cursorVisible);

  backend.handBack();
  term.feed(output(backend));
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(term.cursorRow(), 10);
  EXPECT_EQ(term.cursorColumn(), 20);
  expectShowsGrid(term);  // nothing is cleared at the end
  termios after{};
  ::tcgetattr(slave_, &after);
  EXPECT_TRUE(sameModes(after, before_));
  EXPECT_FALSE(handlerInstalled(SIGINT));
  EXPECT_FALSE(handlerInstalled(SIGWINCH));

  const auto sent = backend.bytesWritten();
  backend.handBack();
  EXPECT_EQ(backend.bytesWritten(), sent);
}

TEST_F(BackendTest, HandBackShowsWhatTheGridHoldsNow) {
  TerminalBackend backend(options());
  backend.open();
  drawGrid();
  backend.present(screen);
  term.feed(output(backend));
  // Written after the last picture, as the stop writes a save that failed at the very end.
  screen.moveCursor(12, 1);
  screen.printText("Disk full");
  backend.handBack();
  term.feed(output(backend));
  expectShowsGrid(term);
  EXPECT_EQ(term.at(12, 1), U'D');
}

TEST_F(BackendTest, DestructorHandsBack) {
  {
    TerminalBackend backend(options());
    backend.open();
  }
  termios after{};
  ::tcgetattr(slave_, &after);
  EXPECT_TRUE(sameModes(after, before_));
  EXPECT_FALSE(handlerInstalled(SIGINT));
}

TEST_F(BackendTest, KeysArriveAsTypedInRawMode) {
  TerminalBackend backend(options());
  backend.open();
  // Ctrl-C, Ctrl-\\, Ctrl-S and Ctrl-Q are keys, not signals or flow control; Enter is 13.
  // (Ctrl-Z suspends: see SuspendKey.)
  type("ab\x1b[3~\r\x03\x1c\x13\x11\xc3\xa9\x1b[1;5H");
  const Key expected[] = {Key::character('a'), Key::character('b'), Key::named(NamedKey::Delete),
                          Key::character(13),  Key::character(3),   Key::character(28),
                          Key::character(19),  Key::character(17),  Key::character(130),
                          Key::named(NamedKey::CtrlHome)};
  for (const Key& want : expected) {
    const auto key = backend.waitKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, want);
  }
  type("\x1b");
  const auto escape = backend.waitKey();
  ASSERT_TRUE(escape.has_value());
  EXPECT_EQ(*escape, Key::character(27));
}

// Typed characters arrive in the character set of the locale the entry read: an é typed in
// it is the code page's é; with none given, or a plain ASCII locale, terminals send UTF-8.
struct CodesetCase {
  const char* name;
  std::optional<std::string> codeset;
  std::string typed;  // é in that set
};

void PrintTo(const CodesetCase& c, std::ostream* out) { *out << c.name; }

class InputCodesetTest : public BackendTest, public ::testing::WithParamInterface<CodesetCase> {};

TEST_P(InputCodesetTest, ACharacterTypedInTheLocalesSetArrivesAsItsCode) {
  auto o = options();
  o.codeset = GetParam().codeset;
  TerminalBackend backend(o);
  backend.open();
  type(GetParam().typed + "x");
  for (const Key& want : {Key::character(130), Key::character('x')}) {
    const auto key = backend.waitKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, want);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, InputCodesetTest,
                         ::testing::Values(CodesetCase{"noneGiven", std::nullopt, "\xc3\xa9"},
                                           CodesetCase{"utf8", "UTF-8", "\xc3\xa9"},
                                           CodesetCase{"plainAscii", "ANSI_X3.4-1968", "\xc3\xa9"},
                                           CodesetCase{"latin1", "ISO-8859-1", "\xe9"},
                                           CodesetCase{"latin9", "ISO-8859-15", "\xe9"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendTest, BreakSignalCutsTheWaitShortAndKeepsTypeAhead) {
  TerminalBackend backend(options());
  backend.open();
  type("x");
  ::raise(SIGINT);
  EXPECT_TRUE(breakFlag.load());
  EXPECT_FALSE(backend.waitKey().has_value());
  const auto key = backend.waitKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, Key::character('x'));
}

class BackendTerminateTest : public BackendTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackendTerminateTest, EndRequestReachesTheCallback) {
  TerminalBackend backend(options());
  backend.open();
  ::raise(GetParam());
  try {
    backend.waitKey();
    ADD_FAILURE() << "the wait went on";
  } catch (const Terminated& t) {
    EXPECT_EQ(t.signo, GetParam());
  }
  ::raise(GetParam());
  EXPECT_THROW(backend.pollSignals(), Terminated);
}

INSTANTIATE_TEST_SUITE_P(Signals, BackendTerminateTest, ::testing::Values(SIGTERM, SIGHUP));

TEST_F(BackendTest, TerminalThatGoesAwayEndsTheWait) {
  TerminalBackend backend(options());
  backend.open();
  ::close(master_);
  master_ = ::open("/dev/null", O_RDONLY);
  try {
    backend.waitKey();
    ADD_FAILURE() << "the wait went on";
  } catch (const Terminated& t) {
    EXPECT_EQ(t.signo, SIGHUP);
  }
}

TEST_F(BackendTest, ResizeShowsAMessageUntilTheWindowIsLargeEnough) {
  TerminalBackend backend(options());
  backend.open();
  drawGrid();
  backend.present(screen);
  output(backend);

  resizePty(20, 70);
  ::raise(SIGWINCH);
  backend.pollSignals();
  EmulatedTerminal small(20, 70);
  small.feed(output(backend));
  EXPECT_EQ(small.asciiRow(1).substr(0, 50), "The window must be at least 80 columns by 25 rows.");
  EXPECT_EQ(small.asciiRow(2), std::string(70, ' '));
  const auto sent = backend.bytesWritten();
  screen.printText("more");
  backend.present(screen);
  EXPECT_EQ(backend.bytesWritten(), sent) << "nothing of the grid fits";

  resizePty(30, 100);
  ::raise(SIGWINCH);
  backend.pollSignals();
  EmulatedTerminal large(30, 100);
  large.feed(output(backend));
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      ASSERT_EQ(large.at(r, c), console::toUnicode(screen.cell(r, c).code)) << r << ',' << c;
    }
  }
  EXPECT_EQ(large.asciiRow(26), std::string(100, ' '));
}

TEST_F(BackendTest, ToneRingsTheBell) {
  TerminalBackend backend(options());
  backend.open();
  backend.startTone(800, std::chrono::milliseconds(220));
  term.feed(output(backend));
  EXPECT_EQ(term.bells, 1);
  const auto sent = backend.bytesWritten();
  backend.silence();
  EXPECT_EQ(backend.bytesWritten(), sent);
}

// A stop from outside (SIGTSTP) hands the terminal back while stopped and takes it again on
// SIGCONT, drawing the grid anew. The stop is made in a child process.
TEST_F(BackendTest, StopAndContinue) {
  drawGrid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto o = options();
    o.onTerminate = nullptr;
    TerminalBackend backend(o);
    backend.open();
    backend.present(screen);
    ::raise(SIGTSTP);
    backend.pollSignals();  // stops here until continued
    ::_exit(0);             // without handing back: the parent sees whether raw mode came back
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  termios stopped{};
  ::tcgetattr(slave_, &stopped);
  EXPECT_TRUE(sameModes(stopped, before_));
  // The grid drawn with the cursor hidden, then the cursor shown for the shell.
  readInto(term, [&] { return term.cursorHides > 0 && term.cursorShows > term.cursorHides && term.cursorVisible; });
  expectShowsGrid(term);

  term.feed("\x1b[5;5Hscribbled by the shell");
  const int shows = term.cursorShows;
  const int hides = term.cursorHides;
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios resumed{};
  ::tcgetattr(slave_, &resumed);
  EXPECT_EQ(resumed.c_lflag & (ICANON | ECHO | ISIG), 0u);
  readInto(term, [&] { return term.cursorHides > hides && !term.cursorVisible && term.at(5, 5) == U' '; });
  EXPECT_EQ(term.cursorShows, shows);
  expectShowsGrid(term);
}

// Ctrl-Z stops the program as a job: the terminal handed back while stopped, taken again on
// SIGCONT, and the key itself never handed on. Started with SIGTSTP ignored (a job that must
// not stop) the key does nothing. The program is a child in a process group of its own, as a
// shell with job control starts it.
struct SuspendCase {
  const char* name;
  bool stopIgnored;
};

void PrintTo(const SuspendCase& c, std::ostream* out) { *out << c.name; }

class SuspendKeyTest : public BackendTest, public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(SuspendKeyTest, StopsAsAJobOnlyWhereJobControlIs) {
  drawGrid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);
    ::alarm(30);  // a back end that never hands the key on fails the test instead of hanging it
    // As a shell sets it for a job, whatever the test program was started with.
    ::signal(SIGTSTP, GetParam().stopIgnored ? SIG_IGN : SIG_DFL);
    auto o = options();
    o.onTerminate = nullptr;
    TerminalBackend backend(o);
    backend.open();
    backend.present(screen);
    const auto key = backend.waitKey();
    // The first key handed on must be the one typed after Ctrl-Z.
    ::_exit(key && *key == Key::character('x') ? 0 : 1);
  }
  // Typed once the terminal is raw: before that, the line discipline would take Ctrl-Z.
  readInto(term, [&] { return term.cursorHides > 0; });
  type("\x1a");
  int status = 0;
  if (GetParam().stopIgnored) {
    type("x");
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return;
  }
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  termios stopped{};
  ::tcgetattr(slave_, &stopped);
  EXPECT_TRUE(sameModes(stopped, before_));
  readInto(term, [&] { return term.cursorHides > 0 && term.cursorShows > term.cursorHides && term.cursorVisible; });

  term.feed("\x1b[5;5Hscribbled by the shell");
  const int hides = term.cursorHides;
  type("x");
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  readInto(term, [&] { return term.cursorHides > hides && !term.cursorVisible && term.at(5, 5) == U' '; });
  expectShowsGrid(term);
}

INSTANTIATE_TEST_SUITE_P(JobControl, SuspendKeyTest,
                         ::testing::Values(SuspendCase{"stops", false}, SuspendCase{"stopIgnored", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ESCDELAY: whole milliseconds; anything else is refused by name.
TEST(EscapeDelay, FromTheEnvironment) {
  using namespace std::chrono_literals;
  EXPECT_EQ(console::escapeDelayFrom(nullptr), std::nullopt);
  EXPECT_EQ(console::escapeDelayFrom("250"), 250ms);
  EXPECT_EQ(console::escapeDelayFrom("0"), 0ms);
  EXPECT_EQ(console::escapeDelayFrom("10000"), 10000ms);
  for (const char* bad : {"", "10001", "-5", "1.5", "25ms", " 25", "99999999999999999999", "\x1b]2;x\a"}) {
    try {
      console::escapeDelayFrom(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("ESCDELAY: ", 0), 0u) << message;
      EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    }
  }
}

}  // namespace

namespace {

// The terminal's settings come from the environment it is given, never from the process's:
// here the process's own TERM and ESCDELAY would both refuse to open.
struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> given;
  const char* refusal;  // nullptr: it opens
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class SettingsTest : public BackendTest, public ::testing::WithParamInterface<SettingsCase> {
 private:
  testing_support::ProcessVariables process_{{{"TERM", "tagwell-no-such-terminal"}, {"ESCDELAY", "never"}}};
};

TEST_P(SettingsTest, TheTerminalReadsTheEnvironmentItIsGiven) {
  const SettingsCase& c = GetParam();
  auto o = options();
  o.term.clear();
  o.environment = [given = c.given](const std::string& name) -> std::optional<std::string> {
    const auto found = given.find(name);
    if (found == given.end()) return std::nullopt;
    return found->second;
  };
  TerminalBackend backend(o);
  if (c.refusal == nullptr) {
    EXPECT_NO_THROW(backend.open());
    EXPECT_TRUE(backend.isOpen());
    backend.handBack();
    return;
  }
  try {
    backend.open();
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsTest,
    ::testing::Values(SettingsCase{"aKnownTerminal", {{"TERM", "xterm-256color"}}, nullptr},
                      SettingsCase{"aKnownTerminalAndADelay", {{"TERM", "xterm-256color"}, {"ESCDELAY", "25"}}, nullptr},
                      SettingsCase{"noTerminalType", {}, "TERM is not set"},
                      SettingsCase{"aBadDelay", {{"TERM", "xterm-256color"}, {"ESCDELAY", "soon"}}, "ESCDELAY: \"soon\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
