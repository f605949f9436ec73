// The main screen as the program draws it at start, its listing of label files, and the
// main-menu question with the answers it refuses.

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

class MainScreenTest : public TagwellTest {
 protected:
  ExpectedScreen menuScreen() {
    ExpectedScreen screen = mainScreen({kSeedEntry});
    screen.put(10, 1, kMenuPrompt);
    return screen;
  }
};

TEST_F(MainScreenTest, EmptyDirectoryShowsErrorFiftyThreeThenAsksTheMainMenu) {
  PtySession& s = start();

  s.step("the main screen with the error of the empty listing on row 23");
  ExpectedScreen failed = mainScreen();
  failed.put(23, 1, "ERROR # 53 FILE NOT FOUND");
  // The prompt row is still blank here: the message stands alone for the pause.
  ASSERT_TRUE(waitForScreen(s, failed, std::nullopt));
  EXPECT_FALSE(s.cursorVisible()) << "the cursor shows while no question waits\n" << s.picture();

  s.step("the main-menu question after the message was blanked");
  ExpectedScreen menu = mainScreen();
  menu.put(10, 1, kMenuPrompt);
  ASSERT_TRUE(waitForScreen(s, menu, kMenuAnswer));
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_GE(s.bells(), 1) << "the error recovery sounds the bell";
  EXPECT_FALSE(s.alternateScreenUsed()) << "the program draws on the normal screen";
}

TEST_F(MainScreenTest, ListsLabelFilesSixToARowFromRow14) {
  std::vector<std::string> entries;
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVENTH"}) {
    dir.write(std::string(name) + ".TGW", labelFileBytes({name, "", "", "", ""}));
    entries.push_back((std::string(name) + "        ").substr(0, 8) + ".TGW");
  }
  dir.write("OTHER.TXT", "not a label");
  PtySession& s = start();
  ASSERT_TRUE(atMainMenu());

  // The directory's own order is kept, whatever it is: read the entries where they stand.
  std::vector<std::string> shown;
  for (int i = 0; i < 7; ++i) {
    std::string row = s.row(14 + i / 6);
    shown.push_back(row.substr(13 * (i % 6), 12));
  }
  std::vector<std::string> sortedShown = shown, sortedEntries = entries;
  std::sort(sortedShown.begin(), sortedShown.end());
  std::sort(sortedEntries.begin(), sortedEntries.end());
  ASSERT_EQ(sortedShown, sortedEntries) << s.picture();
  ExpectedScreen screen = mainScreen(shown);
  screen.put(10, 1, kMenuPrompt);
  EXPECT_TRUE(screenMatches(s, screen));
}

TEST_F(MainScreenTest, AnswersOtherThanTheFourCapitalsAreAskedAgainOnRow10) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(atMainMenu());
  ExpectedScreen screen = menuScreen();
  for (std::string refused : {"x", "o", "n", "p", "e", "", "ON", "E E", "\"E \""}) {
    s.step("refusing the answer " + refused);
    s.send(refused);
    screen.put(10, kMenuAnswer.column, refused);
    ASSERT_TRUE(waitForScreen(s, screen, std::nullopt));
    s.send("\r");
    // Only columns 1 to 54 are blanked before the question is asked again: a longer
    // answer leaves its end to the right.
    screen.put(10, 1, padded(kMenuPrompt, 54));
    ASSERT_TRUE(waitForScreen(s, screen, kMenuAnswer));
    EXPECT_TRUE(s.cursorVisible());
  }
}

TEST_F(MainScreenTest, AnswerWithACommaIsRefusedWithRedoBelowAndAskedOnRow12) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(atMainMenu());

  s.step("refusing O,N");
  s.send("O,N\r");
  ExpectedScreen redo = menuScreen();
  redo.put(10, 1, std::string(kMenuPrompt) + "O,N").put(11, 1, kRedo).put(12, 1, kMenuPrompt);
  ASSERT_TRUE(waitForScreen(s, redo, Position{12, 53}));
  EXPECT_TRUE(s.cursorVisible());

  s.step("an answer not accepted on row 12 goes back to row 10");
  s.send("x\r");
  ExpectedScreen back = redo;
  back.put(10, 1, padded(kMenuPrompt, 54)).put(12, 1, std::string(kMenuPrompt) + "x");
  ASSERT_TRUE(waitForScreen(s, back, kMenuAnswer));

  s.step("a valid answer is then taken");
  s.send("N\r");
  ASSERT_TRUE(s.waitForCursor({5, 8}));
  EXPECT_EQ(s.row(5), padded("LINE 1:"));
}

TEST_F(MainScreenTest, WindowCutAndGrownBackIsRepainted) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(atMainMenu());
  s.send("E E");
  ExpectedScreen screen = menuScreen();
  screen.put(10, kMenuAnswer.column, "E E");
  ASSERT_TRUE(waitForScreen(s, screen, Position{10, 56}));

  s.step("the window cut to 40x12, then grown back to 80x25");
  s.resize(12, 40);
  // Let the program take in the small window first; what it shows there is its own affair,
  // so whether anything changed is not checked.
  const std::size_t before = s.bytesReceived();
  std::ignore = s.waitFor([&] { return s.bytesReceived() > before; }, "any output", 1s);
  s.resize(25, 80);
  ASSERT_TRUE(waitForScreen(s, screen, Position{10, 56}));
  EXPECT_TRUE(s.cursorVisible());

  s.step("the line being typed goes on");
  s.send("\r");
  screen.put(10, 1, padded(kMenuPrompt, 54));
  ASSERT_TRUE(waitForScreen(s, screen, kMenuAnswer));
}

class AcceptedMenuAnswerTest : public MainScreenTest,
                               public testing::WithParamInterface<const char*> {};

TEST_P(AcceptedMenuAnswerTest, BlanksAndQuotesAroundTheLetterCountAsTheLetter) {
  seed();
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, GetParam()));
  s.step("the new label's first field");
  ExpectedScreen entry = mainScreen({kSeedEntry});
  // The answer's end past column 54 stays on row 10 when the prompt row is blanked.
  entry.put(10, kMenuAnswer.column, GetParam()).put(10, 1, padded("", 54));
  entry.put(5, 1, "LINE 1:");
  ASSERT_TRUE(waitForScreen(s, entry, Position{5, 8}));
}

INSTANTIATE_TEST_SUITE_P(Answers, AcceptedMenuAnswerTest,
                         testing::Values("N", "  N  ", "\"N\"", " \"N\" ", "\"N"));

}  // namespace
}  // namespace e2e
