// The error trap inside a running program: the handler and its resumption, the error number,
// the report of an error that no handler takes, and running off the end.

#include <gtest/gtest.h>

#include <cstdint>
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

using console::ErrorTrap;
using console::ProgramEnded;
using console::RunError;
using console::Screen;
using console::Text;
using testing_support::FakeClock;
using testing_support::RecordingSpeaker;

using Place = std::pair<int, int>;

// Runs small programs, written as lambdas, against an ErrorTrap and a Screen, then checks the
// rows, cursor, exit status and hook order they leave. runFlow plays the outer loop: it hands a
// thrown RunError to take on the next turn, keeps the place of a thrown Resume for the next entry,
// and returns the status of ProgramEnded. The TrapFlow fixture owns the screen, the trap and the
// log its hooks write to, and starts the layer before a test body runs. Expected rows are filled
// with blanks to 80 columns, so stray characters after the text also fail a comparison.
Text row80(const std::string& start) { return start + Text(80 - start.size(), ' '); }

// The status stays empty when the turns run out before the program ends, so a comparison with 0
// fails in that case too.
struct FlowRun {
  std::optional<int> status;
  std::vector<int> places;  // where the flow was entered, in order
};

// The label program's outer loop in small: a raised error goes to the trap on the next turn,
// a resumption enters the flow again at its place, and a flow that returns has run off the end.
FlowRun runFlow(ErrorTrap& trap, const std::function<void(int)>& flow, std::uint16_t lastLine = 999) {
  FlowRun run;
  std::optional<RunError> raised;
  int place = 0;
  // Bounds a flow that keeps failing and resuming. A recovery costs two turns, one that raises and
  // one that calls take, before the flow is entered again; the longest flow in these tests needs
  // five.
  for (int turn = 0; turn < 20; ++turn) {
    try {
      if (raised) {
        // Copied and cleared before take, because take leaves by an exception when it resumes or
        // ends the program. An error still stored here would be taken again on the next turn.
        const RunError error = *raised;
        raised.reset();
        // Inside the try, so that a resumption, an end or a fresh error coming out of the handler
        // meets the same catch clauses as one from the flow. When it throws, the flow is not
        // entered on this turn and places gets no entry.
        trap.take(error);
      }
      run.places.push_back(place);
      flow(place);
      trap.runOffEnd(lastLine);
    } catch (const RunError& error) {
      raised = error;
    } catch (const console::Resume<int>& resume) {
      place = resume.place;
    } catch (const ProgramEnded& end) {
      run.status = end.status;
      return run;
    }
  }
  ADD_FAILURE() << "the program never ended";
  return run;
}

class TrapFlow : public ::testing::Test {
 protected:
  TrapFlow() {
    // The first hook is left empty, so the log stays empty until the program stops and then shows
    // the order of the other two.
    trap.connect({nullptr, [this] { log.push_back("closeFiles"); }, [this] { log.push_back("handBack"); }});
    trap.startLayer();
  }

  Place cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  // The rows whose text starts with `start`.
  std::vector<int> rowsStartingWith(const std::string& start) const {
    std::vector<int> rows;
    for (int r = 1; r <= Screen::kRows; ++r) {
      // Compares just the beginning of the row, so a line number or blanks may follow. Every
      // matching row is returned, which lets a test require that a message appears once.
      if (screen.rowText(r).compare(0, start.size(), start) == 0) rows.push_back(r);
    }
    return rows;
  }

  bool anyRowContains(const std::string& text) const {
    for (int r = 1; r <= Screen::kRows; ++r) {
      if (screen.rowText(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The declaration order matters: the speaker is built from the clock, the screen from both, and
  // the trap from the screen.
  FakeClock clock;
  RecordingSpeaker speaker{clock};
  Screen screen{clock, speaker};
  ErrorTrap trap{screen};
  std::vector<std::string> log;
};

TEST_F(TrapFlow, HandlerSeesTheErrorWithNothingReleasedAndResumes) {
  EXPECT_EQ(trap.errorNumber(), 0);
  std::vector<int> seen;
  Place cursorInHandler{};
  bool handlingInHandler = false;
  // Starts non-empty, so the later check for an empty log can pass only if the handler ran and
  // copied it.
  std::vector<std::string> logInHandler{"not run"};
  trap.installHandler([&] {
    seen.push_back(trap.errorNumber());
    handlingInHandler = trap.handling();
    cursorInHandler = cursor();
    logInHandler = log;
    trap.resumeAt(1);
  });
  std::optional<int> numberAfterResume;

  // Place 0 raises 53, the handler resumes at 1, and the second entry skips the block below and
  // ends the program, which gives the places 0 and 1.
  const FlowRun run = runFlow(trap, [&](int place) {
    if (place == 0) {
      trap.setLine(40);
      screen.moveCursor(10, 1);
      screen.printText("ANSWER");
      console::raiseError(53);
    }
    EXPECT_FALSE(trap.handling());
    numberAfterResume = trap.errorNumber();
    trap.endProgram();
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.places, (std::vector<int>{0, 1}));
  EXPECT_EQ(seen, std::vector<int>{53});
  EXPECT_TRUE(handlingInHandler);
  // Six characters printed from column 1 leave the cursor in column 7.
  EXPECT_EQ(cursorInHandler, Place(10, 7)) << "the cursor stays where the failing step left it";
  EXPECT_TRUE(logInHandler.empty()) << "nothing is closed on the way to the handler";
  // Resuming ends the handling but keeps the error number and line, so the program can still ask
  // for them.
  EXPECT_EQ(numberAfterResume, 53);
  EXPECT_EQ(trap.errorLine(), 40);
  EXPECT_EQ(screen.rowText(10), row80("ANSWER"));
  EXPECT_FALSE(anyRowContains("File not found"));
}

// ---- The report of an error that no handler takes --------------------------------------------

struct ReportCase {
  // The cursor before the error; textRow and end are positions after any scrolling.
  Place cursor;
  std::uint16_t number;
  std::uint16_t line;
  const char* text;
  int textRow;
  Place end;
};

// gtest finds PrintTo through the namespace of its argument, so it has to stay beside the struct.
// A failing case is then named by number and cursor instead of raw bytes.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << "error " << c.number << " at " << testing::PrintToString(c.cursor); }

class Report : public TrapFlow, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(Report, RowBelowTheCursorNamesTheErrorAndLine) {
  const ReportCase& c = GetParam();
  screen.moveCursor(c.cursor.first, c.cursor.second);
  trap.setLine(c.line);
  std::optional<int> status;
  try {
    trap.take(RunError{c.number, 0});
  } catch (const ProgramEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen.rowText(c.textRow), row80(c.text));
  EXPECT_EQ(screen.rowText(c.textRow + 1), row80("")) << "the second line end writes nothing";
  EXPECT_EQ(cursor(), c.end);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
}

// The cursor ends two rows below the text in each case. From row 10 the text goes to row 11 and
// two line ends lead to row 13. From row 22 the text is first written on row 23; the second line
// end after it happens on row 24 and scrolls, which lifts the text to 22. From row 24 the screen
// scrolls before the text as well. Number 200 stands for errors without a text of their own, and
// 65535 is the largest line the field can hold.
INSTANTIATE_TEST_SUITE_P(
    Places, Report,
    ::testing::Values(ReportCase{{10, 1}, 53, 7, "File not found in line 7", 11, {13, 1}},
                      ReportCase{{10, 45}, 53, 1234, "File not found in line 1234", 11, {13, 1}},
                      ReportCase{{1, 1}, 200, 0, "Unprintable error in line 0", 2, {4, 1}},
                      ReportCase{{22, 1}, 71, 65535, "Disk not Ready in line 65535", 22, {24, 1}},
                      ReportCase{{24, 10}, 5, 1010, "Illegal function call in line 1010", 22, {24, 1}},
                      ReportCase{{25, 1}, 69, 30, "Communication buffer overflow in line 30", 22, {24, 1}}));

TEST_F(TrapFlow, ErrorBeforeTheHandlerIsInstalledIsReported) {
  const FlowRun run = runFlow(trap, [&](int) {
    trap.setLine(120);
    screen.moveCursor(1, 65);
    screen.printText("DATE:");
    // Column 81 is past the last column, so the move itself raises the error and the cursor stays
    // on row 1. The report therefore lands on row 2.
    screen.moveCursor(1, 81);
    ADD_FAILURE() << "the flow went on after the error";
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.places, std::vector<int>{0});
  EXPECT_EQ(screen.rowText(2), row80("Illegal function call in line 120"));
  EXPECT_EQ(cursor(), Place(4, 1));
}

TEST_F(TrapFlow, ErrorInsideTheHandlerIsReportedWithItsOwnNumber) {
  int entries = 0;
  // A named std::function, because the handler has to refer to itself to install itself again.
  std::function<void()> recovery = [&] {
    ++entries;
    trap.installHandler(recovery);  // installing again must not end the handling
    // Gives the second error a line of its own, so the report shows whether it names 9010 or the
    // line of the first error, 100.
    trap.setLine(9010);
    screen.moveCursor(23, 1);
    screen.printText("ERROR #");
    screen.printInteger(static_cast<std::int16_t>(trap.errorNumber()));
    // There is no row 0, so this raises an error and the resumption below is not reached.
    screen.moveCursor(0, 1);
    trap.resumeAt(0);
  };
  trap.installHandler(recovery);

  const FlowRun run = runFlow(trap, [&](int) {
    trap.setLine(100);
    console::raiseError(53);
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.places, std::vector<int>{0}) << "no resumption follows";
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(rowsStartingWith("Illegal function call in line 9010").size(), 1u);
  EXPECT_FALSE(anyRowContains("File not found"));
  EXPECT_FALSE(anyRowContains("in line 100"));
}

// A Break pressed before the recovery's bell: the bell does not sound and the Break ends the
// program on the row below the message, whatever the handler meant to do next.
TEST_F(TrapFlow, BreakPendingAtTheRecoveryBellEndsTheProgram) {
  int entries = 0;
  trap.installHandler([&] {
    ++entries;
    screen.moveCursor(23, 1);
    screen.printText("ERROR #");
    screen.printInteger(static_cast<std::int16_t>(trap.errorNumber()));
    screen.beep();
    ADD_FAILURE() << "the handler went on after the Break";
    trap.resumeAt(0);
  });

  const FlowRun run = runFlow(trap, [&](int) {
    // The key press just leaves a mark. The error raised next still reaches the handler, and the
    // Break takes effect when beep looks for it.
    trap.breakKey();
    console::raiseError(25);
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(speaker.tones.empty());
  // The row is searched for instead of fixed at 23, because the line ends around the Break text
  // scroll the message up.
  const std::vector<int> message = rowsStartingWith("ERROR # 25 ");
  ASSERT_EQ(message.size(), 1u);
  EXPECT_EQ(screen.rowText(message[0] + 1), row80("*Break*"));
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
}

// ---- Resuming without an error ------------------------------------------------------------------

TEST_F(TrapFlow, ResumeWhileNotHandlingRaisesTwenty) {
  std::optional<std::uint16_t> raised;
  try {
    trap.resumeAt(1);
  } catch (const RunError& error) {
    raised = error.number;
  } catch (const console::Resume<int>&) {
    ADD_FAILURE() << "resumed without an error";
  }
  EXPECT_EQ(raised, 20);
}

TEST_F(TrapFlow, ResumeAfterResumingGoesToTheHandlerAsTwenty) {
  std::vector<int> seen;
  trap.installHandler([&] {
    seen.push_back(trap.errorNumber());
    // The list size after the push picks the place. Error 53 makes it 1, and at place 1 the
    // resumption fails with 20 because the handling is over; that makes it 2, and place 2 ends the
    // program.
    trap.resumeAt(static_cast<int>(seen.size()));
  });

  const FlowRun run = runFlow(trap, [&](int place) {
    if (place == 0) console::raiseError(53);
    if (place == 1) trap.resumeAt(0);
    trap.endProgram();
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.places, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(seen, (std::vector<int>{53, 20}));
  EXPECT_EQ(trap.errorNumber(), 20);
}

TEST_F(TrapFlow, ResumeWithoutErrorAndNoHandlerIsReported) {
  trap.setLine(77);
  const FlowRun run = runFlow(trap, [&](int) { trap.resumeAt(0); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(screen.rowText(2), row80("RESUME without error in line 77"));
}

// ---- Ending the program ---------------------------------------------------------------------------

enum class Ending { EndProgram, RunOffEnd };

void PrintTo(Ending ending, std::ostream* out) { *out << (ending == Ending::EndProgram ? "endProgram" : "runOffEnd"); }

class PlainEnd : public TrapFlow, public ::testing::WithParamInterface<Ending> {};

TEST_P(PlainEnd, AfterClearOnlyALineEndIsWritten) {
  // An installed handler alone must not turn the end into a missing resumption; that takes an
  // error still being handled.
  trap.installHandler([&] { trap.resumeAt(0); });
  const FlowRun run = runFlow(trap, [&](int) {
    screen.moveCursor(10, 1);
    screen.printText("E");
    // Clearing also puts the cursor at row 1, column 1, so the one line end of the stop leaves it
    // at row 2.
    screen.clear();
    // endProgram leaves by an exception, so the call below serves the other case.
    if (GetParam() == Ending::EndProgram) trap.endProgram();
    trap.runOffEnd(2000);
  });
  EXPECT_EQ(run.status, 0);
  for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(screen.rowText(r), row80("")) << "row " << r;
  EXPECT_EQ(cursor(), Place(2, 1));
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"closeFiles", "handBack"}));
}

INSTANTIATE_TEST_SUITE_P(Endings, PlainEnd, ::testing::Values(Ending::EndProgram, Ending::RunOffEnd));

struct NoResumeCase {
  const char* name;
  // Receives the trap as an argument, because the cases are built before a fixture exists.
  std::function<void(ErrorTrap&)> handlerEnd;
  const char* report;
};

void PrintTo(const NoResumeCase& c, std::ostream* out) { *out << c.name; }

class NoResume : public TrapFlow, public ::testing::WithParamInterface<NoResumeCase> {};

TEST_P(NoResume, RunningOffTheEndWhileHandlingReportsNineteen) {
  trap.installHandler([&] { GetParam().handlerEnd(trap); });
  const FlowRun run = runFlow(trap, [&](int) {
    trap.setLine(10);
    console::raiseError(53);
  });
  EXPECT_EQ(run.status, 0);
  // A handler that returns has not resumed, so the flow must not be entered a second time.
  EXPECT_EQ(run.places, std::vector<int>{0});
  EXPECT_EQ(rowsStartingWith(GetParam().report).size(), 1u);
  EXPECT_FALSE(anyRowContains("File not found"));
}

// The blank after 2000 ends the number, so a longer one would not match. The second case leaves
// the line number open. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Handlers, NoResume,
    ::testing::Values(NoResumeCase{"RunsOffTheEnd", [](ErrorTrap& t) { t.runOffEnd(2000); }, "No RESUME in line 2000 "},
                      NoResumeCase{"ReturnsWithoutResuming", [](ErrorTrap&) {}, "No RESUME in line "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
