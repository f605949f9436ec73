// What the screen does with time: the bell and its waiting, the date, the program's last
// screen step, and how often plain output reaches the display.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "tests/support/fakes.h"

namespace {

using console::CursorForm;
using console::Screen;
using console::Text;
using testing_support::FakeClock;
using testing_support::RecordingDisplay;
using testing_support::RecordingSpeaker;
using testing_support::Tone;
using std::chrono::milliseconds;

using Place = std::pair<int, int>;

// Drives a Screen with a hand-moved clock, a speaker that records tones and a display that records
// what it is shown, so timing is checked to the millisecond without real waiting. The fixture
// attaches the display and starts the screen, which already presents once, so tests count presents
// from a value read beforehand. The bell, date and finish cases derive from it and run once per
// table row. Pacing tests step the clock themselves and compare the last presented rows with the
// grid.
class ScreenTime : public ::testing::Test {
 protected:
  ScreenTime() {
    // Attached before start() so that the blank picture start() presents has a display to reach.
    screen.setDisplay(&display);
    screen.start();
  }

  Place cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  // Screen rows count from 1 but the vector from 0, so row 1 lands at index 0, the layout of
  // display.lastRows.
  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int r = 1; r <= Screen::kRows; ++r) all.push_back(screen.rowText(r));
    return all;
  }

  // Declaration order matters: the speaker and screen are built from the clock, and the screen,
  // declared last, is destroyed before the display it was given a pointer to.
  FakeClock clock;
  RecordingSpeaker speaker{clock};
  RecordingDisplay display;
  Screen screen{clock, speaker};
};

// ---- The bell ----------------------------------------------------------------------------------

struct BellCase {
  int gapMs;          // time between the two bells
  // The larger of gapMs and the 220 ms tone length: a gap of 100 gives 220, a gap of 500 gives
  // 500.
  int secondStartMs;  // when the second tone starts, after the first
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BellCase.
void PrintTo(const BellCase& c, std::ostream* out) { *out << "bells " << c.gapMs << " ms apart"; }

class Bell : public ScreenTime, public ::testing::WithParamInterface<BellCase> {};

TEST_P(Bell, SecondToneStartsOnlyWhenTheFirstHasEnded) {
  const BellCase& c = GetParam();
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"beep", [this] { screen.beep(); }},
      {"code 7", [this] { screen.putChar(7); }},
      {"text with code 7", [this] { screen.printText("\a"); }},
  };
  for (const auto& [name, ring] : ways) {
    SCOPED_TRACE(name);
    speaker.tones.clear();
    clock.advance(milliseconds(1000));  // no tone left over from the last round
    const auto t0 = clock.now();
    // The slept total runs on across the three rounds, so only its growth within a round is
    // compared.
    const auto sleptBefore = clock.slept();

    ring();
    EXPECT_EQ(clock.now(), t0) << "the bell returns at once";
    clock.advance(milliseconds(c.gapMs));
    ring();

    // With a gap of 100, the second ring comes at t0 + 100, sleeps 120 ms and starts its tone at
    // t0 + 220.
    const std::vector<Tone> expected = {{800, milliseconds(220), t0},
                                        {800, milliseconds(220), t0 + milliseconds(c.secondStartMs)}};
    EXPECT_EQ(speaker.tones, expected);
    EXPECT_EQ(clock.slept() - sleptBefore, milliseconds(c.secondStartMs - c.gapMs));
  }
}

// 219 and 220 sit on either side of the tone's end: the first must still wait 1 ms, the second not
// at all.
INSTANTIATE_TEST_SUITE_P(Gaps, Bell,
                         ::testing::Values(BellCase{0, 220}, BellCase{100, 220}, BellCase{219, 220},
                                           BellCase{220, 220}, BellCase{500, 500}));

TEST_F(ScreenTime, EchoedBellCodeDoesNotSound) {
  // Unlike putChar(7), echoing stores the code in the cell as a character.
  screen.echoChar(7);
  EXPECT_TRUE(speaker.tones.empty());
  EXPECT_EQ(screen.cell(1, 1).code, 7);
}

TEST_F(ScreenTime, DisplayIsUpToDateWhenTheBellSounds) {
  screen.printText("BEFORE THE BELL");
  // No time has passed since the text was printed, so pacing may still be holding it back; the
  // bell must bring the display up to date.
  screen.beep();
  ASSERT_FALSE(display.lastRows.empty());
  EXPECT_EQ(display.lastRows[0], screen.rowText(1));
}

// ---- The date ------------------------------------------------------------------------------------

struct DateCase {
  console::Date date;
  const char* text;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.text; }

class DateText : public ScreenTime, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateText, MonthDayYearWithLeadingZeros) {
  clock.setDate(GetParam().date);
  EXPECT_EQ(screen.dateText(), GetParam().text);
}

// Year 812 checks that the year is padded to four digits as well.
INSTANTIATE_TEST_SUITE_P(Dates, DateText,
                         ::testing::Values(DateCase{{1987, 3, 5}, "03-05-1987"}, DateCase{{2024, 12, 31}, "12-31-2024"},
                                           DateCase{{2000, 1, 1}, "01-01-2000"}, DateCase{{1999, 10, 9}, "10-09-1999"},
                                           DateCase{{812, 7, 20}, "07-20-0812"}));

// ---- The program's last screen step ------------------------------------------------------------

struct FinishCase {
  Place from;
  Place to;
  // True when the line end moves the contents up a row, taking KEPT from row 10 to row 9.
  bool scrolls;
};

void PrintTo(const FinishCase& c, std::ostream* out) { *out << "from " << testing::PrintToString(c.from); }

class Finish : public ScreenTime, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(Finish, LineEndThenCursorShownContentsKept) {
  const FinishCase& c = GetParam();
  screen.moveCursor(10, 1);
  screen.printText("KEPT");
  // Set to the opposite of what finish() must leave, so the visibility and form checks cannot pass
  // on untouched state.
  screen.setCursorVisible(false, CursorForm::HalfBlock);
  screen.moveCursor(c.from.first, c.from.second);
  const int presentsBefore = display.presents;

  screen.finish();

  EXPECT_EQ(cursor(), c.to);
  EXPECT_EQ(screen.rowText(c.scrolls ? 9 : 10).substr(0, 4), "KEPT");
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorForm(), CursorForm::Underline);
  EXPECT_GT(display.presents, presentsBefore) << "the last picture reaches the terminal";
  // Equality with the current grid shows that the last present came after any scrolling.
  EXPECT_EQ(display.lastRows, rows());
}

// Row 10 simply steps to row 11. From row 24 or row 25 the contents scroll and the cursor ends at
// row 24, column 1.
INSTANTIATE_TEST_SUITE_P(Places, Finish,
                         ::testing::Values(FinishCase{{10, 30}, {11, 1}, false}, FinishCase{{24, 5}, {24, 1}, true},
                                           FinishCase{{25, 1}, {24, 1}, true}));

// The parameter is the milliseconds since the bell; each value is below 220, so the tone is still
// sounding when finish() runs.
class FinishDuringTone : public ScreenTime, public ::testing::WithParamInterface<int> {};

TEST_P(FinishDuringTone, SilencesTheSoundingBell) {
  screen.beep();
  clock.advance(milliseconds(GetParam()));
  screen.finish();
  EXPECT_EQ(speaker.silenced, 1);
  EXPECT_EQ(speaker.tones.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Elapsed, FinishDuringTone, ::testing::Values(0, 100, 219));

// ---- Display pacing ------------------------------------------------------------------------------

TEST_F(ScreenTime, SyncPresentsEveryTime) {
  screen.printText("ONE");
  const int before = display.presents;
  screen.sync();
  // Nothing was printed and no time passed since the first sync, yet this one must present too.
  screen.sync();
  EXPECT_EQ(display.presents, before + 2);
  EXPECT_EQ(display.lastRows, rows());
}

TEST_F(ScreenTime, StartPresentsTheBlankScreen) {
  screen.printText("GONE");
  const int before = display.presents;
  screen.start();
  EXPECT_EQ(display.presents, before + 1);
  EXPECT_EQ(display.lastRows, std::vector<std::string>(Screen::kRows, std::string(80, ' ')));
}

// The clock is not advanced, so all 1500 calls fall at one instant; a single present is allowed
// because one may already be due.
TEST_F(ScreenTime, OutputWithoutTimePassingPresentsAtMostOnce) {
  const int before = display.presents;
  for (int i = 0; i < 500; ++i) {
    screen.printText("X");
    screen.printNumber(1);
    screen.endLine();
  }
  EXPECT_LE(display.presents, before + 1);
}

TEST_F(ScreenTime, OutputAlonePresentsAboutEverySixteenMilliseconds) {
  std::vector<FakeClock::TimePoint> shown;
  int seen = display.presents;
  for (int i = 0; i < 400; ++i) {
    // One output call per millisecond, rotating through four kinds, so each kind has to keep the
    // pace itself.
    clock.advance(milliseconds(1));
    switch (i % 4) {
      case 0: screen.printText("TEXT"); break;
      case 1: screen.printInteger(7); break;
      case 2: screen.printNumber(2.5f); break;
      default: screen.endLine(); break;
    }
    if (display.presents != seen) {
      EXPECT_EQ(display.presents, seen + 1);
      EXPECT_EQ(display.lastRows, rows()) << "a present shows the grid as it is";
      seen = display.presents;
      shown.push_back(clock.now());
    }
  }
  // With fewer than two presents the loop below would check nothing and pass.
  ASSERT_GE(shown.size(), 2u);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    const auto gap = shown[i] - shown[i - 1];
    EXPECT_GE(gap, milliseconds(16)) << "present " << i;
    // The clock moves in 1 ms steps, so a present may come one step after it falls due: after one
    // at 20, the next is at 36 or 37.
    EXPECT_LE(gap, milliseconds(17)) << "present " << i << ": output kept waiting";
  }
}

}  // namespace
