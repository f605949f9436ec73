// The start of the layer, the Break, and the stop that every ending of the program goes through.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/error_trap.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "tests/support/fakes.h"

namespace {

using console::CursorForm;
using console::ErrorTrap;
using console::ProgramEnded;
using console::RunError;
using console::Screen;
using console::Text;
using testing_support::FakeClock;
using testing_support::RecordingDisplay;
using testing_support::RecordingSpeaker;
using std::chrono::milliseconds;

using Place = std::pair<int, int>;

// Checks what surrounds a program run: the state startLayer sets up, how a pending Break is kept
// and taken, and the stop that the endings share. The TrapStop fixture connects three hooks that
// log their names and record the screen at that moment, so a test can check order as well as
// results. Tests bring about an ending inside ended, which turns the thrown ProgramEnded into its
// status. The stop has to finish the screen, then call closeFiles, then handBack; two fields let a
// test disturb it from within closeFiles.
Text row80(const std::string& start) { return start + Text(80 - start.size(), ' '); }

class TrapStop : public ::testing::Test {
 protected:
  TrapStop() {
    // Set before startLayer, so the display is in place when the screen is first cleared.
    screen.setDisplay(&display);
    trap.connect(ErrorTrap::Hooks{
        [this] {
          log.push_back("setUpPrinters");
          // Recorded inside the hook, because once startLayer has returned, a screen cleared
          // before the printers were set up looks the same as one cleared after.
          blankAndHiddenAtSetUp = screen.rowText(1) == row80("") && !screen.cursorVisible();
        },
        [this] {
          log.push_back("closeFiles");
          cursorShownAtClose = screen.cursorVisible();
          // Runs before the error below, so a callback that throws would skip it.
          if (whileClosing) whileClosing();
          if (closeFilesRaises) console::raiseError(*closeFilesRaises);
        },
        [this] {
          log.push_back("handBack");
          // Emptied first, so the rows of the latest hand back remain. Row r is stored at index r
          // - 1.
          rowsAtHandBack.clear();
          for (int r = 1; r <= Screen::kRows; ++r) rowsAtHandBack.push_back(screen.rowText(r));
        }});
    trap.startLayer();
    // Drops the entry of this first start, so the log of a test begins with its own steps.
    log.clear();
  }

  Place cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  // Runs an ending and gives the exit status it ended with, or nothing if it did not end.
  static std::optional<int> ended(const std::function<void()>& ending) {
    // Catches ProgramEnded alone. A RunError or a Resume goes on to the test and fails it instead
    // of passing for an ending.
    try {
      ending();
    } catch (const ProgramEnded& end) {
      return end.status;
    }
    return std::nullopt;
  }

  FakeClock clock;
  RecordingSpeaker speaker{clock};
  RecordingDisplay display;
  Screen screen{clock, speaker};
  ErrorTrap trap{screen};
  std::vector<std::string> log;
  // The grid as the terminal, which shows it as it stands when handed back, is left with.
  std::vector<std::string> rowsAtHandBack;
  bool blankAndHiddenAtSetUp = false;
  bool cursorShownAtClose = false;
  // The error number that closeFiles raises; empty for a close that succeeds.
  std::optional<std::uint16_t> closeFilesRaises;
  std::function<void()> whileClosing;
};

// ---- The start -----------------------------------------------------------------------------------

TEST_F(TrapStop, StartLayerGivesBlankScreenThenSetsUpPrinters) {
  // This is the start made by the constructor. The steps after it dirty the screen and show the
  // cursor, so the second start has something to undo.
  EXPECT_TRUE(blankAndHiddenAtSetUp);
  screen.printText("LEFT OVER");
  screen.setCursorVisible(true, CursorForm::HalfBlock);
  screen.moveCursor(12, 12);

  trap.startLayer();

  EXPECT_EQ(log, std::vector<std::string>{"setUpPrinters"});
  EXPECT_TRUE(blankAndHiddenAtSetUp);
  for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(screen.rowText(r), row80("")) << "row " << r;
  EXPECT_EQ(cursor(), Place(1, 1));
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(display.lastRows, std::vector<std::string>(Screen::kRows, row80("")));
}

TEST_F(TrapStop, StartLayerForgetsHandlerErrorAndBreak) {
  trap.installHandler([&] { trap.resumeAt(0); });
  // Leaves 53 as the error number and the handler installed, so the restart has something to
  // forget.
  EXPECT_THROW(trap.take(RunError{53, 0}), console::Resume<int>);
  trap.breakKey();

  trap.startLayer();

  EXPECT_EQ(trap.errorNumber(), 0);
  EXPECT_FALSE(trap.handling());
  EXPECT_FALSE(trap.takeBreak());
  EXPECT_EQ(ended([&] { trap.take(RunError{53, 0}); }), 0) << "no handler is installed any more";
  // The restart put the cursor on row 1, so the report is on row 2. Its first 14 characters are
  // the message without the line number.
  EXPECT_EQ(screen.rowText(2).substr(0, 14), "File not found");
}

// ---- The Break -----------------------------------------------------------------------------------

TEST_F(TrapStop, TakeBreakClearsInOneStep) {
  EXPECT_FALSE(trap.takeBreak());
  trap.breakKey();
  // A second press adds nothing, because the Break is a mark and not a count.
  trap.breakKey();
  EXPECT_TRUE(trap.takeBreak());
  EXPECT_FALSE(trap.takeBreak()) << "one Break ends the program once";
}

struct BreakCase {
  Place cursor;
  int breakRow;
  Place end;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << "cursor at " << testing::PrintToString(c.cursor); }

class EndByBreak : public TrapStop, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(EndByBreak, WritesBreakOnTheRowBelowAndStops) {
  const BreakCase& c = GetParam();
  screen.moveCursor(c.cursor.first, c.cursor.second);
  EXPECT_EQ(ended([&] { trap.endByBreak(); }), 0);
  EXPECT_EQ(screen.rowText(c.breakRow), row80("*Break*"));
  EXPECT_EQ(cursor(), c.end);
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
}

// From row 10 the text goes to row 11 and one line end leads to row 12. On row 24 the first line
// end scrolls, the text is written on row 24, and the last line end lifts it to 23. The report of
// an error has one line end more after its text.
INSTANTIATE_TEST_SUITE_P(Places, EndByBreak,
                         ::testing::Values(BreakCase{{10, 6}, 11, {12, 1}}, BreakCase{{24, 3}, 23, {24, 1}}));

class BreakAtBell : public TrapStop, public ::testing::WithParamInterface<bool> {};

TEST_P(BreakAtBell, EndsByBreakInsteadOfSounding) {
  const bool earlierBell = GetParam();
  screen.moveCursor(10, 1);
  screen.printText("CHOICE:");
  if (earlierBell) screen.beep();
  // Taken after the earlier bell was started, so the difference is the time the second beep waits
  // for it: 220 milliseconds, or none when nothing is sounding. The fake clock makes these figures
  // exact.
  const auto t0 = clock.now();
  const std::size_t tonesBefore = speaker.tones.size();
  trap.breakKey();

  EXPECT_EQ(ended([&] { screen.beep(); }), 0);

  EXPECT_EQ(speaker.tones.size(), tonesBefore) << "no tone for the bell that met the Break";
  EXPECT_EQ(clock.now() - t0, earlierBell ? milliseconds(220) : milliseconds(0))
      << "the Break is taken once the earlier bell has finished";
  EXPECT_EQ(screen.rowText(11), row80("*Break*"));
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
}

INSTANTIATE_TEST_SUITE_P(EarlierBell, BreakAtBell, ::testing::Bool());

TEST_F(TrapStop, PendingBreakLeavesEverythingButTheBellAlone) {
  trap.installHandler([&] { trap.resumeAt(0); });
  trap.breakKey();
  screen.moveCursor(10, 1);
  screen.printText("PRINTING LABEL #");
  screen.printNumber(1);
  screen.putChar(9);
  screen.echoChar(7);
  screen.endLine();
  // The handler makes take leave by a resumption instead of ending the program, and the pending
  // Break must survive that too.
  EXPECT_THROW(trap.take(RunError{27, 0}), console::Resume<int>);
  EXPECT_TRUE(log.empty());
  // Comes last, because takeBreak clears what it reports.
  EXPECT_TRUE(trap.takeBreak()) << "the Break still waits for a question or a bell";
}

// ---- The stop ------------------------------------------------------------------------------------

struct StopCase {
  const char* name;
  std::function<void(ErrorTrap&, Screen&)> ending;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

// The entries reach the same stop by different routes. They take the trap and the screen as
// arguments, because the array exists before a fixture does.
const StopCase kStopCases[] = {
    {"EndProgram", [](ErrorTrap& t, Screen&) { t.endProgram(); }},
    {"RunOffEnd", [](ErrorTrap& t, Screen&) { t.runOffEnd(1); }},
    {"UntrappedError", [](ErrorTrap& t, Screen&) { t.take(RunError{53, 0}); }},
    {"ErrorInsideHandler",
     [](ErrorTrap& t, Screen&) {
       // This second take happens while 53 is still being handled, so it must end the program;
       // calling the handler again would never finish.
       t.installHandler([&t] { t.take(RunError{61, 0}); });
       t.take(RunError{53, 0});
     }},
    {"RunOffEndWhileHandling",
     [](ErrorTrap& t, Screen&) {
       // Ends through the report of a missing resumption, not as a plain end.
       t.installHandler([&t] { t.runOffEnd(1); });
       t.take(RunError{53, 0});
     }},
    {"EndByBreak", [](ErrorTrap& t, Screen&) { t.endByBreak(); }},
    {"BreakAtBell",
     [](ErrorTrap& t, Screen& s) {
       t.breakKey();
       s.beep();
     }},
};

class Stop : public TrapStop, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stop, FinishesScreenThenClosesFilesThenHandsBack) {
  screen.moveCursor(5, 1);
  screen.printText("LAST QUESTION:");
  EXPECT_EQ(ended([&] { GetParam().ending(trap, screen); }), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
  // startLayer hid the cursor, so a visible cursor inside closeFiles shows that the screen part
  // came first.
  EXPECT_TRUE(cursorShownAtClose) << "the screen is finished before the files are closed";
  EXPECT_EQ(screen.rowText(5), row80("LAST QUESTION:")) << "nothing is cleared";
  // The display's rows count from 0, so index 4 is row 5.
  EXPECT_EQ(display.lastRows[4], row80("LAST QUESTION:"));
}

INSTANTIATE_TEST_SUITE_P(Endings, Stop, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CloseFailureCase {
  std::uint16_t number;
  const char* text;
};

void PrintTo(const CloseFailureCase& c, std::ostream* out) { *out << "error " << c.number; }

class CloseFailure : public TrapStop, public ::testing::WithParamInterface<CloseFailureCase> {};

TEST_P(CloseFailure, IsShownOnTheScreenAndTheStopGoesOn) {
  // The hook throws this in the middle of the stop. ended would let a RunError through, so the
  // check below fails if the trap does not catch it itself.
  closeFilesRaises = GetParam().number;
  screen.moveCursor(5, 1);
  std::optional<int> status;
  EXPECT_NO_THROW(status = ended([&] { trap.endProgram(); }));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
  // The line end of the stop leads from row 5 to row 6, where the message stands without a line
  // number.
  EXPECT_EQ(screen.rowText(6), row80(GetParam().text));
  // Ends the test here if handBack never ran, before the index below reaches into an empty list.
  ASSERT_EQ(rowsAtHandBack.size(), std::size_t{Screen::kRows});
  EXPECT_EQ(rowsAtHandBack[5], row80(GetParam().text)) << "it is on the screen before the terminal is handed back";
}

INSTANTIATE_TEST_SUITE_P(Numbers, CloseFailure,
                         ::testing::Values(CloseFailureCase{61, "Disk full"}, CloseFailureCase{57, "Device I/O Error"},
                                           CloseFailureCase{70, "Disk Write Protect"}));

// A second request to end, arriving while the stop writes out the files (a printer wait
// looks at the signals), lets the first stop finish once instead of starting it again.
TEST_F(TrapStop, EndRequestDuringTheStopLetsItFinishOnce) {
  // Calls back into the trap from inside closeFiles. Starting the stop again would log closeFiles
  // twice, and the status must stay that of the first request, 129.
  whileClosing = [this] { trap.terminate(143); };
  EXPECT_EQ(ended([&] { trap.terminate(129); }), 129);
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
}

}  // namespace
