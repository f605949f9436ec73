// The program as a citizen of the user's terminal and shell: Ctrl-Z suspends it as a job and
// `fg` brings it back whole, a key's sequence split over a slow link waits out ESCDELAY, a
// Latin-1 terminal types its own bytes, and nothing of the environment reaches the terminal
// as a command.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

constexpr Position kLine1Answer{5, 8};

class TerminalEnvironmentTest : public TagwellTest {
 protected:
  // From a fresh start: "N" at the main menu, up to the first field waiting.
  testing::AssertionResult atFirstField() {
    PtySession& s = session();
    if (auto r = answer(kMenuPrompt, "N"); !r) return r;
    return s.waitFor([&] { return s.cursor() == kLine1Answer && s.cursorVisible(); }, "LINE 1: waiting");
  }
  testing::AssertionResult rowReads(int row, std::string_view text) { return session().waitForRow(row, text); }
};

// Started straight on a terminal there is no shell to stop to: Ctrl-Z does nothing, and
// above all types nothing, so no 26 reaches a field or the label file (where it would end
// the data and lose the fields after it).
TEST_F(TerminalEnvironmentTest, CtrlZWithoutJobControlTypesNothing) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(typeNewLabel({"A\x1a" "B", "12 Main St.", "", "\x1a", "555"}));
  s.step("the label as shown");
  ExpectedScreen shown = mainScreen({kSeedEntry});
  showLabel(shown, {"AB", "12 Main St.", "", "", "555"});
  shown.put(10, 1, kEditPrompt);
  ASSERT_TRUE(waitForScreen(s, shown, kEditAnswer));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "N"));
  ASSERT_TRUE(answer(kSavePrompt, "Y"));
  ASSERT_TRUE(s.waitFor([&] { return s.cursor() == Position{10, 23}; }, "the name box"));
  s.send("CTRLZ\r");
  ASSERT_TRUE(atMainMenu());
  EXPECT_EQ(dir.read("CTRLZ.TGW").value_or("(no file)"), labelFileBytes({"AB", "12 Main St.", "", "", "555"}));
}

// Run from an interactive shell, Ctrl-Z stops the program and gives the terminal to the
// shell; `fg` continues it and the screen is drawn again whole over what the shell wrote.
TEST_F(TerminalEnvironmentTest, CtrlZSuspendsToTheShellAndFgRedrawsTheScreen) {
  seed();
  dir.write("LPT1.PRN", "");
  Launch launch;
  launch.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
  launch.env = environment({});
  launch.env.push_back("PS1=shell$ ");
  launch.directory = dir.path();
  PtySession s(std::move(launch));
  s.step("the shell's prompt");
  ASSERT_TRUE(s.waitFor([&] { return s.row(1).rfind("shell$ ", 0) == 0; }, "the prompt"));
  s.send(std::string(TAGWELL_BINARY) + "\r");
  ExpectedScreen menu = mainScreen({kSeedEntry});
  menu.put(10, 1, kMenuPrompt);
  ASSERT_TRUE(waitForScreen(s, menu, kMenuAnswer));

  s.step("Ctrl-Z at the main menu");
  s.send("\x1a");
  ASSERT_TRUE(s.waitFor(
      [&] {
        for (int row = 1; row <= s.rows(); ++row)
          if (s.row(row).find("Stopped") != std::string::npos) return s.cursorVisible();
        return false;
      },
      "the shell reporting the job stopped, the cursor shown"));

  s.step("fg");
  s.send("fg\r");
  ASSERT_TRUE(waitForScreen(s, menu, kMenuAnswer));
  s.step("the program answers keys again");
  s.send("E\r");
  ASSERT_TRUE(s.waitFor(
      [&] {
        for (int row = 1; row <= s.rows(); ++row)
          if (s.row(row).rfind("shell$ ", 0) == 0 && s.cursor().row == row) return true;
        return false;
      },
      "the shell's prompt after the program ended"));
  s.send("exit\r");
  EXPECT_EQ(s.waitExit().text(), "exit 0");
}

struct SplitCase {
  const char* name;
  const char* escDelay;  // nullptr: not set
  std::chrono::milliseconds gap;
  std::string row5;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitSequenceTest : public TerminalEnvironmentTest, public testing::WithParamInterface<SplitCase> {};

// Left arrow arriving as Escape, a pause, then "[D": within the wait it is still Left (the
// "x" then replaces the C); past the wait the Escape empties the line and "[D" is typed.
TEST_P(SplitSequenceTest, LeftArrowInTwoPieces) {
  const SplitCase& c = GetParam();
  StartOptions options;
  if (c.escDelay != nullptr) options.extraEnvironment.push_back(std::string("ESCDELAY=") + c.escDelay);
  seed();
  PtySession& s = start(options);
  ASSERT_TRUE(atFirstField());
  s.send("ABC");
  ASSERT_TRUE(rowReads(5, "LINE 1:ABC"));
  s.send("\x1b");
  std::this_thread::sleep_for(c.gap);
  s.send("[D");
  s.send("x");
  EXPECT_TRUE(rowReads(5, c.row5));
}

INSTANTIATE_TEST_SUITE_P(
    EscDelay, SplitSequenceTest,
    testing::Values(SplitCase{"within a long ESCDELAY", "1500", std::chrono::milliseconds(400), "LINE 1:ABx"},
                    SplitCase{"past a short ESCDELAY", "30", std::chrono::milliseconds(600), "LINE 1:[Dx"},
                    SplitCase{"past the default wait", nullptr, std::chrono::milliseconds(800), "LINE 1:[Dx"}),
    caseName<SplitCase>);

// A Latin-1 locale, made for the test with localedef: é arrives as the byte E9 and is stored
// as the PC's 130, as a UTF-8 é is; ¤, which the PC set lacks, gets the warning sound.
TEST_F(TerminalEnvironmentTest, Latin1TerminalTypesItsOwnBytes) {
  TempDirectory locales;
  const std::string make = "localedef -i en_US -f ISO-8859-1 '" + locales.file("en_US.ISO-8859-1") + "' 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "localedef (package locales) could not make the locale";
  seed();
  StartOptions options;
  options.extraEnvironment = {"LOCPATH=" + locales.path(), "LC_ALL=en_US.ISO-8859-1"};
  PtySession& s = start(options);
  ASSERT_TRUE(atFirstField());
  s.send("caf\xe9");
  // The terminal shows only ASCII in a locale that is not UTF-8: é stands in as e.
  ASSERT_TRUE(rowReads(5, "LINE 1:cafe"));
  const int bells = s.bells();
  s.send("\xa4");
  ASSERT_TRUE(s.waitFor([&] { return s.bells() > bells; }, "the warning sound for a character without a code"));
  s.send("\r\r\r\r\r");
  ASSERT_TRUE(atQuestion(kEditPrompt));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "N"));
  ASSERT_TRUE(answer(kSavePrompt, "Y"));
  ASSERT_TRUE(s.waitFor([&] { return s.cursor() == Position{10, 23}; }, "the name box"));
  s.send("LATIN\r");
  ASSERT_TRUE(atMainMenu());
  EXPECT_EQ(dir.read("LATIN.TGW").value_or("(no file)"), labelFileBytes({"caf\x82", "", "", "", ""}));
}

// A terminal type holding an escape sequence is refused with the sequence written out: the
// terminal shows it as text and is not retitled (an obeyed OSC would vanish from the row).
TEST_F(TerminalEnvironmentTest, ATerminalTypeWithControlsIsShownAsText) {
  Launch launch;
  launch.argv = {TAGWELL_BINARY};
  for (std::string& entry : launch.env = environment({}))
    if (entry.rfind("TERM=", 0) == 0) entry = "TERM=x\x1b]2;PWNED\a\x1b[2J";
  launch.directory = dir.path();
  PtySession s(std::move(launch));
  EXPECT_EQ(s.waitExit().text(), "exit 1");
  EXPECT_EQ(s.row(1), padded("tagwell: unknown terminal type \"x\\x1b]2;PWNED\\x07\\x1b[2J\""));
}

}  // namespace
}  // namespace e2e
