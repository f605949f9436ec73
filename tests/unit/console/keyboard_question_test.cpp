// Whole questions: the prompt and the answer's place, refusals and where they go, the Break,
// the warning sound, and the keyboard read as a device.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/console/keyboard_fixture.h"

namespace keyboard_test {
namespace {

using namespace std::chrono_literals;
using testing_support::Tone;

class QuestionTest : public KeyboardFixture {};

// The third check is the line end: Enter after the answer on row 10 leaves the cursor at column 1
// of row 11.
TEST_F(QuestionTest, AnswerIsTypedRightAfterThePrompt) {
  screen.moveCursor(10, 1);
  script({"N", kEnter});
  EXPECT_EQ(keyboard.inputText("ENTER CHOICE:"), "N");
  EXPECT_EQ(screen.rowText(10), padded("ENTER CHOICE:N"));
  EXPECT_EQ(cursor(), (ScreenPos{11, 1}));
}

TEST_F(QuestionTest, PromptWrapsInsteadOfMovingToTheNextRow) {
  // Written from column 40, a prompt of 52 characters would not fit, and is not moved.
  const Text prompt(52, 'p');
  screen.moveCursor(3, 40);
  ScreenPos start{};
  // Runs when the keyboard first has to wait, after the prompt is written and before Enter
  // arrives. Later the cursor would already have left the answer's place.
  whileWaiting([&] { start = cursor(); });
  script({kEnter});
  keyboard.inputLine(prompt);
  // Columns 40 to 80 of row 3 take 41 of the 52 characters. The other 11 fill the start of row 4,
  // so the answer begins at column 12.
  EXPECT_EQ(start, (ScreenPos{4, 12}));
  EXPECT_EQ(screen.rowText(3), padded(Text(39, ' ') + Text(41, 'p')));
}

TEST_F(QuestionTest, AnswerStartsAfterAPromptThatReachesColumn80) {
  struct Case {
    std::size_t promptLength;
    ScreenPos start;
  };
  // A prompt of 79 leaves column 80 for the answer. One of 80 fills the row, and the answer begins
  // at column 1 of the next row, with no blank row between.
  for (const Case c : {Case{52, {5, 53}}, Case{79, {5, 80}}, Case{80, {6, 1}}}) {
    screen.clear();
    screen.moveCursor(5, 1);
    ScreenPos start{};
    whileWaiting([&] { start = cursor(); });
    script({"A", kEnter});
    EXPECT_EQ(keyboard.inputLine(Text(c.promptLength, '>')), "A");
    EXPECT_EQ(start, c.start) << "prompt of " << c.promptLength;
  }
}

TEST_F(QuestionTest, EmptyAnswersAreNotRefused) {
  script({kEnter, "   ", kEnter, kEnter});
  EXPECT_EQ(keyboard.inputLine(""), "");
  // The three typed spaces are echoed but do not come back in the answer, unlike in inputLine,
  // which keeps them.
  EXPECT_EQ(keyboard.inputText("T?"), "");
  EXPECT_EQ(keyboard.inputNumber("N?"), 0.0f);
  EXPECT_EQ(screen.rowText(2), padded("T?   "));
  EXPECT_EQ(screen.rowText(3), padded("N?"));
  EXPECT_EQ(cursor(), (ScreenPos{4, 1}));
}

TEST_F(QuestionTest, InputLineKeepsEverything) {
  // The comma alone would make inputText refuse this answer. Here the outer spaces, the quotes and
  // the semicolon must also come back as typed.
  script({"  Smith, John; \"Jr.\"  ", kEnter});
  EXPECT_EQ(keyboard.inputLine("LINE 1:"), "  Smith, John; \"Jr.\"  ");
}

TEST_F(QuestionTest, RefusedTextIsAskedAgainBelowTheMessage) {
  screen.moveCursor(10, 1);
  script({"Y,N", kEnter, "Y", kEnter});
  EXPECT_EQ(keyboard.inputText("EDIT Y/N?:"), "Y");
  EXPECT_EQ(screen.rowText(10), padded("EDIT Y/N?:Y,N"));
  EXPECT_EQ(screen.rowText(11), padded("?Redo from start"));
  EXPECT_EQ(screen.rowText(12), padded("EDIT Y/N?:Y"));
  EXPECT_EQ(cursor(), (ScreenPos{13, 1}));
}

TEST_F(QuestionTest, OverflowIsShownBeforeTheRefusal) {
  screen.moveCursor(10, 1);
  // 2E38 would still fit an IEEE float, whose largest value is about 3.4E38. The limit tested is
  // therefore the lower one of the number reader, and 1.70141E38 is still accepted.
  script({"2E38", kEnter, "1.70141E38", kEnter});
  EXPECT_EQ(keyboard.inputNumber("N?"), 1.70141e38f);
  EXPECT_EQ(screen.rowText(10), padded("N?2E38"));
  EXPECT_EQ(screen.rowText(11), padded("Overflow"));
  EXPECT_EQ(screen.rowText(12), padded("?Redo from start"));
  EXPECT_EQ(screen.rowText(13), padded("N?1.70141E38"));
}

TEST_F(QuestionTest, RefusedNumberKeepsAskingAndNothingLeaks) {
  screen.moveCursor(10, 1);
  // Two refusals take rows 10 to 13, so the third question stands on row 14. The space inside "5
  // 0" is skipped, giving 50, and no digit of the refused answers is carried into it.
  script({"12abc", kEnter, "1,2", kEnter, "5 0", kEnter});
  EXPECT_EQ(keyboard.inputNumber("NUMBER OF COPIES:"), 50.0f);
  EXPECT_EQ(screen.rowText(13), padded("?Redo from start"));
  EXPECT_EQ(screen.rowText(14), padded("NUMBER OF COPIES:5 0"));
}

TEST_F(QuestionTest, RefusalsAtTheBottomScroll) {
  screen.moveCursor(22, 1);
  script({"abc", kEnter});
  std::vector<Text> secondAsk;
  ScreenPos secondStart{};
  // Placed after the first refused answer, this sees the second question while it waits. Its rows
  // must be copied now, because the later scrolls move them up.
  whileWaiting([&] {
    for (int r = 22; r <= 24; ++r) secondAsk.push_back(screen.rowText(r));
    secondStart = cursor();
  });
  script({"x", kEnter, "7", kEnter});
  const auto scrollsBefore = screen.scrollCount();
  EXPECT_EQ(keyboard.inputNumber("N?"), 7.0f);
  EXPECT_EQ(secondAsk, (std::vector<Text>{padded("N?abc"), padded("?Redo from start"), padded("N?")}));
  EXPECT_EQ(secondStart, (ScreenPos{24, 3}));
  // The second answer's line end, the second message's and the third answer's each scroll.
  EXPECT_EQ(screen.scrollCount() - scrollsBefore, 3u);
  const std::vector<Text> expected = {padded("N?abc"), padded("?Redo from start"), padded("N?x"),
                                      padded("?Redo from start"), padded("N?7"), padded("")};
  // The three scrolls have carried the first question from row 22 to row 19, which is why the
  // expected rows start there.
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(screen.rowText(r), expected[r - 19]) << "row " << r;
  EXPECT_EQ(cursor(), (ScreenPos{24, 1}));
}

// The Break, pressed or pending, and Ctrl-C typed: "*Break*" on the row below, then the end.
class BreakTest : public KeyboardFixture {
 protected:
  // Takes the row the cursor was on when the Break came, not the row of the message. The tone
  // check means that a Break never sounds the warning, so a test using this must not sound
  // anything else first.
  void expectEndedByBreak(int row) {
    EXPECT_EQ(screen.rowText(row + 1), padded("*Break*"));
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_TRUE(speaker.tones.empty());
  }
};

TEST_F(BreakTest, PendingBreakIsTakenBeforeTypedAheadKeys) {
  screen.moveCursor(10, 1);
  script({"Y", kEnter});
  trap.breakKey();
  EXPECT_THROW(keyboard.inputText("Q?"), console::ProgramEnded);
  // The prompt is still written before the Break is taken, but the waiting "Y" is neither echoed
  // nor read.
  EXPECT_EQ(screen.rowText(10), padded("Q?"));
  expectEndedByBreak(10);
  EXPECT_EQ(keys.remaining(), 2u);
  // Ending the program uses up the Break. One left pending would end the next question too.
  EXPECT_FALSE(trap.takeBreak());
}

TEST_F(BreakTest, BreakDuringTheWaitEndsAtOnce) {
  screen.moveCursor(10, 1);
  script({"AB"});
  whileWaiting([&] { trap.breakKey(); });
  // These keys come after the Break in the script, so both must still be unread at the end, while
  // "AB" has already been echoed.
  script({"C", kEnter});
  EXPECT_THROW(keyboard.inputLine("Q?"), console::ProgramEnded);
  EXPECT_EQ(screen.rowText(10), padded("Q?AB"));
  expectEndedByBreak(10);
  EXPECT_EQ(keys.remaining(), 2u);
}

TEST_F(BreakTest, CtrlCTypedAheadEndsWhenItsTurnComes) {
  screen.moveCursor(10, 1);
  // Unlike a pending Break, Ctrl-C is a key in the queue: "A" and Insert are handled first, and
  // "B" and Enter stay behind. Insert is a valid key here and gives no warning tone.
  script({"A", NamedKey::Insert, kCtrlC, "B", kEnter});
  EXPECT_THROW(keyboard.inputNumber("Q?"), console::ProgramEnded);
  EXPECT_EQ(screen.rowText(10), padded("Q?A"));
  expectEndedByBreak(10);
  EXPECT_EQ(keys.remaining(), 2u);
}

TEST_F(BreakTest, CutShortWaitWithoutBreakWaitsAgain) {
  script({"A"});
  // The wait returns with neither a key nor a Break. The question must keep the "A" and go on
  // waiting, not take this as the end of the answer.
  whileWaiting([] {});
  script({"B", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), "AB");
}

TEST_F(BreakTest, BreakPendingBeforeAWarningToneEndsInsteadOfSounding) {
  screen.moveCursor(10, 1);
  trap.breakKey();
  EXPECT_THROW(keyboard.warningSound(), console::ProgramEnded);
  expectEndedByBreak(10);
}

class WarningSoundTest : public KeyboardFixture {};

TEST_F(WarningSoundTest, TwoTonesOfOneTickEachAndTheNextKeyAtTheSecond) {
  const auto t0 = clock.now();
  script({NamedKey::Up});
  auto nextWaitAt = t0;
  // The second tone starts at 55 ms and the keyboard waits for a key again at that same moment: it
  // is held up by the first tone but not by the second.
  whileWaiting([&] { nextWaitAt = clock.now(); });
  script({kEnter});
  keyboard.inputLine("");
  EXPECT_EQ(speaker.tones, (std::vector<Tone>{{1000, 55ms, t0}, {500, 55ms, t0 + 55ms}}));
  EXPECT_EQ(nextWaitAt, t0 + 55ms);
}

TEST_F(WarningSoundTest, EachToneWaitsForTheOneBefore) {
  screen.beep();
  const auto t0 = clock.now();
  // 255 characters are accepted, so only the last "a" is refused. With the bell and the warning
  // for the first key that makes five tones.
  script({NamedKey::Other, Text(256, 'a'), kEnter});
  keyboard.inputLine("");
  ASSERT_EQ(speaker.tones.size(), 5u);
  // The bell lasts 220 ms, and the tones follow it end to end at 220, 275, 330 and 385 ms.
  EXPECT_EQ(speaker.tones[1], (Tone{1000, 55ms, t0 + 220ms}));  // after the bell
  EXPECT_EQ(speaker.tones[2], (Tone{500, 55ms, t0 + 275ms}));
  EXPECT_EQ(speaker.tones[3], (Tone{1000, 55ms, t0 + 330ms}));  // the 256th character
  EXPECT_EQ(speaker.tones[4], (Tone{500, 55ms, t0 + 385ms}));
}

class ReadKeyByteTest : public KeyboardFixture {};

TEST_F(ReadKeyByteTest, GivesCodesUnshownAndZeroForNamedKeys) {
  screen.moveCursor(7, 3);
  script({"A", NamedKey::Left, "\a", "\xE1"});
  // A wait that ends without a key must be repeated. Returning 0 for it would look like a named
  // key.
  whileWaiting([] {});
  script({"z"});
  EXPECT_EQ(keyboard.readKeyByte(), 'A');
  EXPECT_EQ(keyboard.readKeyByte(), 0);
  // The bell character is handed over as code 7 and not sounded, as the empty tone list below
  // confirms.
  EXPECT_EQ(keyboard.readKeyByte(), 7);
  // The code must come back unsigned; through a signed char it would be -31.
  EXPECT_EQ(keyboard.readKeyByte(), 0xE1);
  EXPECT_EQ(keyboard.readKeyByte(), 'z');
  EXPECT_EQ(screen.rowText(7), padded(""));
  EXPECT_EQ(cursor(), (ScreenPos{7, 3}));
  EXPECT_TRUE(speaker.tones.empty());
}

TEST_F(ReadKeyByteTest, CtrlCAndPendingBreakEndTheProgram) {
  screen.moveCursor(7, 1);
  script({kCtrlC});
  EXPECT_THROW(keyboard.readKeyByte(), console::ProgramEnded);
  EXPECT_EQ(screen.rowText(8), padded("*Break*"));

  // The same keyboard goes on working after the first end. This time the Break is taken ahead of
  // the waiting "A", which stays unread.
  screen.moveCursor(3, 1);
  script({"A"});
  trap.breakKey();
  EXPECT_THROW(keyboard.readKeyByte(), console::ProgramEnded);
  EXPECT_EQ(screen.rowText(4), padded("*Break*"));
  EXPECT_EQ(keys.remaining(), 1u);
}

}  // namespace
}  // namespace keyboard_test
