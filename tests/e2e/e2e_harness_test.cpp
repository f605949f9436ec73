// The pty harness itself, driven by the shell: what it renders, how it reads to the end of a
// program's output, and that it notices a program that leaves the terminal modes changed.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/pty_session.h"

namespace e2e {
namespace {

// Starts small shell scripts on a pseudo-terminal and checks what the session object reports of
// them: rows, cursor, bells, exit status and terminal modes. shell() builds the launch
// description, with a fixed environment and the temporary directory as working directory, and each
// test hands it to a PtySession. Tests of final output call waitExit() before looking at rows or
// modes, since the script may still be writing until then.
Launch shell(const std::string& script, const TempDirectory& dir, int rows = 25,
             int columns = 80) {
  Launch launch;
  launch.argv = {"/bin/sh", "-c", script};
  launch.env = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
  launch.directory = dir.path();
  launch.rows = rows;
  launch.columns = columns;
  return launch;
}

TEST(PtyHarness, RendersRowsCursorAndItsVisibility) {
  TempDirectory dir;
  PtySession s(shell(
      R"(printf '\033[2J\033[3;5Hhello \342\206\220\033[?25l\a'; read x; exit 3)", dir));
  ASSERT_TRUE(s.waitForRow(3, "    hello ←"));
  ASSERT_TRUE(s.waitFor([&] { return !s.cursorVisible(); }, "the cursor hidden"));
  // The text starts in column 5 and fills seven columns, so the cursor ends in column 12. The
  // arrow is three bytes of UTF-8 but counts as one column.
  EXPECT_EQ(s.cursor(), (Position{3, 12}));
  EXPECT_EQ(s.row(1), padded(""));
  EXPECT_EQ(s.bells(), 1);
  EXPECT_FALSE(s.alternateScreenUsed());
  // The script is held in its read until this Return, so the checks above see a live program.
  s.send("\r");
  EXPECT_EQ(s.waitExit().text(), "exit 3");
}

TEST(PtyHarness, NoticesTheAlternateScreen) {
  TempDirectory dir;
  PtySession s(shell(R"(printf '\033[?1049hon the side\033[?1049l')", dir));
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  EXPECT_TRUE(s.alternateScreenUsed());
  EXPECT_EQ(s.row(1), padded(""));
}

// "first" is overwritten after a bare carriage return, without a pause, so only a harness that
// records each change of a row can still find it.
TEST(PtyHarness, ReadsAllOutputWrittenJustBeforeTheExit) {
  TempDirectory dir;
  PtySession s(shell(R"(printf '\033[25;1Hfirst\rlast line')", dir));
  EXPECT_EQ(s.waitExit().text(), "exit 0");
  EXPECT_EQ(s.row(25), padded("last line"));
  // The row's earlier content is kept even though it was overwritten at once.
  const auto& seen = s.rowHistory(25);
  EXPECT_NE(std::find(seen.begin(), seen.end(), padded("first")), seen.end());
}

TEST(PtyHarness, NoticesTerminalModesLeftChanged) {
  TempDirectory dir;
  PtySession unchanged(shell("stty -g > /dev/null", dir));
  EXPECT_EQ(unchanged.waitExit().text(), "exit 0");
  EXPECT_EQ(modesText(unchanged.modesNow()), modesText(unchanged.modesAtStart()));

  PtySession changed(shell("stty raw -echo", dir));
  EXPECT_EQ(changed.waitExit().text(), "exit 0");
  EXPECT_NE(modesText(changed.modesNow()), modesText(changed.modesAtStart()));
}

TEST(PtyHarness, GivesTheWindowSizeAndRedirectsStreams) {
  TempDirectory dir;
  Launch launch = shell("stty size 2>/dev/null; echo oops >&2; test -t 0 || exit 4", dir, 30, 100);
  PtySession sized(launch);
  EXPECT_EQ(sized.waitExit().text(), "exit 0");
  EXPECT_EQ(sized.row(1), padded("30 100", 100));

  launch.in = Stream::devNull();
  launch.err = Stream::file(dir.file("err.txt"));
  PtySession redirected(launch);
  // With /dev/null as standard input, `test -t 0` fails and the script exits 4; the first run, on
  // the terminal, gave 0.
  EXPECT_EQ(redirected.waitExit().text(), "exit 4");
  EXPECT_EQ(dir.read("err.txt").value_or("(none)"), "oops\n");
}

}  // namespace
}  // namespace e2e
