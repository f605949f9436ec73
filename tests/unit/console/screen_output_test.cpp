// The screen's output rules, checked on the grid and the cursor: the cell rule, the next-row
// step and scrolling, the tab rule, the fit rule, cursor placement, clearing and the start.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/run_error.h"
#include "console/screen.h"
#include "tests/support/fakes.h"

namespace {

using console::Cell;
using console::CursorForm;
using console::Screen;
using console::Text;
using testing_support::FakeClock;
using testing_support::RecordingSpeaker;

using Place = std::pair<int, int>;

// Starts every test with a blank screen and the cursor at the top left. Helpers take rows and
// columns counted from 1, as the screen does; grid() and index() agree on one order, row after
// row, so a test can take a snapshot, change the cells it expects to differ and compare everything
// at once.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { screen.start(); }

  Place cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  std::vector<Cell> grid() const {
    std::vector<Cell> cells;
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) cells.push_back(screen.cell(r, c));
    }
    return cells;
  }

  // A default Cell is what a cleared position holds, so this equals grid() directly after a start.
  static std::vector<Cell> blankGrid() { return std::vector<Cell>(Screen::kRows * Screen::kColumns, Cell{}); }

  // Row 5, column 10 gives 4 * 80 + 9 = 329.
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * Screen::kColumns + (column - 1));
  }

  // The text goes through the fit rule, so one too long for the rest of its row starts on the next
  // row instead of at this column.
  void writeAt(int row, int column, const Text& text) {
    screen.moveCursor(row, column);
    screen.printText(text);
  }

  // The characters of `length` cells read from (row, column) onwards, row after row.
  Text read(int row, int column, std::size_t length) const {
    Text text;
    for (std::size_t i = 0; i < length; ++i) {
      // A running index lets the read follow a text over the row's edge: two cells from (5, 80)
      // are 399 and 400, the second being (6, 1). The range must end within the grid.
      const std::size_t at = index(row, column) + i;
      text += static_cast<char>(screen.cell(static_cast<int>(at / Screen::kColumns) + 1,
                                            static_cast<int>(at % Screen::kColumns) + 1)
                                    .code);
    }
    return text;
  }

  // The letters repeat every 26 and a row has 80, so successive rows start with A, C, E and so on,
  // and a lost or swapped row shows up in a comparison.
  static Text pattern(std::size_t length) {
    Text text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    return text;
  }

  // The start may have at most 80 characters, or the unsigned subtraction wraps round.
  static Text row80(const Text& start) { return start + Text(Screen::kColumns - start.size(), ' '); }

  FakeClock clock;
  RecordingSpeaker speaker{clock};
  Screen screen{clock, speaker};
};

// ---- The cell rule --------------------------------------------------------------------

enum Entry { kPut = 1, kEcho = 2, kBoth = 3 };

// One code, where the cursor stands before and after it, and its effect on the grid: a glyph lands
// at `from`, a clearing code blanks everything, and other codes leave the cells alone.
struct CellCase {
  const char* name;
  int entries;  // which of putChar and echoChar follow the cell rule for this code
  std::uint8_t code;
  Place from;
  Place to;
  bool writesGlyph;
  bool clears;
  int tones;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

// putChar and echoChar part ways over codes 7 and 9, which echoChar writes as glyphs. putChar's
// tab has its own tests below. A glyph in column 80 moves the cursor to the next row at once
// instead of waiting for another character.
const CellCase kCellCases[] = {
    {"BellSoundsWritesNothing", kPut, 7, {5, 10}, {5, 10}, false, false, 1},
    {"LineFeedStartsNextRow", kBoth, 10, {5, 10}, {6, 1}, false, false, 0},
    {"CarriageReturnStartsNextRow", kBoth, 13, {5, 10}, {6, 1}, false, false, 0},
    {"FormFeedClears", kBoth, 12, {5, 10}, {1, 1}, false, true, 0},
    {"RightMovesWithoutWriting", kBoth, 28, {5, 10}, {5, 11}, false, false, 0},
    {"RightPastLastColumnTakesNextRow", kBoth, 28, {5, 80}, {6, 1}, false, false, 0},
    {"LeftMovesWithoutWriting", kBoth, 29, {5, 10}, {5, 9}, false, false, 0},
    {"LeftFromFirstColumnGoesToRowAbove", kBoth, 29, {5, 1}, {4, 80}, false, false, 0},
    {"LeftAtTopLeftStays", kBoth, 29, {1, 1}, {1, 1}, false, false, 0},
    {"BackspaceIsAGlyph", kBoth, 8, {5, 10}, {5, 11}, true, false, 0},
    {"NulIsAGlyph", kBoth, 0, {5, 10}, {5, 11}, true, false, 0},
    {"TopCodeIsAGlyph", kBoth, 255, {5, 10}, {5, 11}, true, false, 0},
    {"GlyphInLastColumnWrapsAtOnce", kBoth, 'Q', {5, 80}, {6, 1}, true, false, 0},
    {"EchoedTabIsAGlyph", kEcho, 9, {5, 10}, {5, 11}, true, false, 0},
    {"EchoedBellIsAGlyph", kEcho, 7, {5, 80}, {6, 1}, true, false, 0},
};

class CellRule : public ScreenTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellRule, WritesMovesAndSoundsAsTheCodeSays) {
  const CellCase& c = GetParam();
  for (Entry entry : {kPut, kEcho}) {
    // The two entry kinds are bits, so kBoth (3) passes this test in both rounds and kEcho (2) in
    // the second alone.
    if ((c.entries & entry) == 0) continue;
    SCOPED_TRACE(entry == kPut ? "putChar" : "echoChar");
    screen.start();
    // Tones are kept by the speaker, not the screen, so those of the first round have to be
    // dropped here.
    speaker.tones.clear();
    // Gives the screen some content, so that a clearing code and one that merely moves the cursor
    // lead to different grids.
    writeAt(3, 1, "MARK");
    std::vector<Cell> expected = c.clears ? blankGrid() : grid();
    // Taken from a snapshot with one cell changed, so a stray write anywhere else fails the
    // comparison.
    if (c.writesGlyph) expected[index(c.from.first, c.from.second)] = Cell{c.code, 7};

    screen.moveCursor(c.from.first, c.from.second);
    if (entry == kPut) {
      screen.putChar(c.code);
    } else {
      screen.echoChar(c.code);
    }

    EXPECT_EQ(grid(), expected);
    EXPECT_EQ(cursor(), c.to);
    EXPECT_EQ(static_cast<int>(speaker.tones.size()), c.tones);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, CellRule, ::testing::ValuesIn(kCellCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, TextObeysEveryControlCodeInIt) {
  writeAt(3, 1, "A\aB\bC\tD\rE\nF");
  // A, B, the backspace glyph and C fill columns 1 to 4. The tab at column 5 writes four spaces,
  // so D lands in column 9; the bell takes no column.
  EXPECT_EQ(screen.rowText(3), row80("AB\bC    D"));
  EXPECT_EQ(screen.rowText(4), row80("E"));
  EXPECT_EQ(screen.rowText(5), row80("F"));
  EXPECT_EQ(cursor(), Place(5, 2));
  EXPECT_EQ(speaker.tones.size(), 1u);
}

TEST_F(ScreenTest, FormFeedInsideTextClearsAndGoesOnAtTopLeft) {
  writeAt(20, 1, "OLD");
  writeAt(5, 5, "AB\fCD");
  // AB was written on row 5 and went with the clearing, and the rest of the same text goes on from
  // the top left.
  EXPECT_EQ(screen.rowText(1), row80("CD"));
  for (int r = 2; r <= Screen::kRows; ++r) EXPECT_EQ(screen.rowText(r), row80("")) << "row " << r;
  EXPECT_EQ(cursor(), Place(1, 3));
}

// ---- The next-row step and scrolling -----------------------------------------------------

struct NextRowCase {
  Place from;
  int toRow;
  bool scrolls;
};

void PrintTo(const NextRowCase& c, std::ostream* out) { *out << "from " << testing::PrintToString(c.from); }

class NextRowStep : public ScreenTest, public ::testing::WithParamInterface<NextRowCase> {
 protected:
  // The labels are far shorter than a row, so writing them scrolls nothing, not even on rows 24
  // and 25.
  void labelRows() {
    for (int r = 1; r <= Screen::kRows; ++r) writeAt(r, 1, "R" + std::to_string(r));
  }
};

TEST_P(NextRowStep, GoesDownOrScrollsRowsOneToTwentyFour) {
  const NextRowCase& c = GetParam();
  enum Way { kEndLine, kLineFeed, kReturn };
  for (Way way : {kEndLine, kLineFeed, kReturn}) {
    SCOPED_TRACE(way == kEndLine ? "endLine" : way == kLineFeed ? "code 10" : "code 13");
    // Besides blanking the grid, the start drops the previous round's listener, whose captured
    // variables no longer exist.
    screen.start();
    labelRows();
    int calls = 0;
    Place cursorAtCall{};
    Text row24AtCall;
    screen.setOnScroll([&] {
      // Copies the state during the call, because by the end of the step it could no longer be
      // told whether the listener ran before or after the scroll.
      ++calls;
      cursorAtCall = cursor();
      row24AtCall = screen.rowText(24);
    });
    // Compared as a difference, so the test does not depend on whether a start resets the count.
    const std::uint64_t scrollsBefore = screen.scrollCount();
    screen.moveCursor(c.from.first, c.from.second);

    if (way == kEndLine) screen.endLine();
    if (way == kLineFeed) screen.putChar(10);
    if (way == kReturn) screen.putChar(13);

    EXPECT_EQ(cursor(), Place(c.toRow, 1));
    EXPECT_EQ(screen.scrollCount() - scrollsBefore, c.scrolls ? 1u : 0u);
    EXPECT_EQ(calls, c.scrolls ? 1 : 0);
    const int shift = c.scrolls ? 1 : 0;
    // After a scroll, row 1 shows R2 and row 23 shows R24, so the loop ends one row earlier and
    // row 24 is checked on its own.
    for (int r = 1; r <= 24 - shift; ++r) EXPECT_EQ(screen.rowText(r), row80("R" + std::to_string(r + shift)));
    if (c.scrolls) {
      EXPECT_EQ(screen.rowText(24), row80(""));
      EXPECT_EQ(cursorAtCall, Place(24, 1)) << "the listener runs after the scroll";
      EXPECT_EQ(row24AtCall, row80(""));
    }
    EXPECT_EQ(screen.rowText(25), row80("R25")) << "row 25 never scrolls";
  }
}

// Going on from row 25 does not stay there: rows 1 to 24 scroll and the cursor lands on row 24.
// From row 23 it gets to row 24 without a scroll.
INSTANTIATE_TEST_SUITE_P(Rows, NextRowStep,
                         ::testing::Values(NextRowCase{{1, 40}, 2, false}, NextRowCase{{23, 80}, 24, false},
                                           NextRowCase{{24, 1}, 24, true}, NextRowCase{{24, 40}, 24, true},
                                           NextRowCase{{25, 7}, 24, true}));

struct ScrollCase {
  std::size_t length;  // of a text written from row 24, column 1
  int scrolls;
  Place end;
};

void PrintTo(const ScrollCase& c, std::ostream* out) { *out << "a text of " << c.length << " bytes"; }

class Scrolling : public ScreenTest, public ::testing::WithParamInterface<ScrollCase> {};

// The 80th character already scrolls, because column 80 wraps at once. So 80 characters scroll
// once and end at column 1, 100 also scroll once and end at column 21, and 240 scroll three times.
TEST_P(Scrolling, ListenerRunsOncePerScroll) {
  const ScrollCase& c = GetParam();
  int calls = 0;
  screen.setOnScroll([&] { ++calls; });
  const std::uint64_t before = screen.scrollCount();
  const Text text = pattern(c.length);

  writeAt(24, 1, text);

  EXPECT_EQ(calls, c.scrolls);
  EXPECT_EQ(screen.scrollCount() - before, static_cast<std::uint64_t>(c.scrolls));
  EXPECT_EQ(cursor(), c.end);
  // Whatever scrolled out of row 24 is still in order on the rows above.
  EXPECT_EQ(read(24 - c.scrolls, 1, c.length), text);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Scrolling,
                         ::testing::Values(ScrollCase{79, 0, {24, 80}}, ScrollCase{80, 1, {24, 1}},
                                           ScrollCase{100, 1, {24, 21}}, ScrollCase{240, 3, {24, 1}},
                                           ScrollCase{241, 3, {24, 2}}));

// ---- The tab rule -------------------------------------------------------------------------

struct TabCase {
  int column;
  Place to;  // from row 5
  int spaces;
};

void PrintTo(const TabCase& c, std::ostream* out) { *out << "from column " << c.column; }

class TabRule : public ScreenTest, public ::testing::WithParamInterface<TabCase> {};

// Stops lie at columns 1, 9, 17 and so on, and a tab writes 8 - (column - 1) % 8 spaces: 7 from
// column 2, 1 from column 72. From 73 it writes all 8, fills the row and wraps.
TEST_P(TabRule, WritesSpacesToTheNextStop) {
  const TabCase& c = GetParam();
  for (bool asText : {false, true}) {
    SCOPED_TRACE(asText ? "printText" : "putChar");
    screen.start();
    // On a row full of x the written spaces are visible; on a blank one a tab that just moved the
    // cursor would pass too.
    writeAt(5, 1, Text(80, 'x'));
    screen.moveCursor(5, c.column);
    if (asText) {
      screen.printText("\t");
    } else {
      screen.putChar(9);
    }
    Text expected(80, 'x');
    expected.replace(static_cast<std::size_t>(c.column - 1), static_cast<std::size_t>(c.spaces), Text(c.spaces, ' '));
    EXPECT_EQ(screen.rowText(5), expected);
    EXPECT_EQ(screen.rowText(6), row80(""));
    EXPECT_EQ(cursor(), c.to);
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, TabRule,
                         ::testing::Values(TabCase{1, {5, 9}, 8}, TabCase{2, {5, 9}, 7}, TabCase{8, {5, 9}, 1},
                                           TabCase{9, {5, 17}, 8}, TabCase{72, {5, 73}, 1},
                                           TabCase{73, {6, 1}, 8}, TabCase{79, {6, 1}, 2},
                                           TabCase{80, {6, 1}, 1}));

// ---- The fit rule for texts -----------------------------------------------------------------

struct FitCase {
  const char* name;
  Place at;
  Text prefix;  // an earlier item of the same statement
  std::size_t length;
  Place itemStart;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

const FitCase kFitCases[] = {
    {"FieldTextFillsToColumnEighty", {5, 1}, "LINE 1:", 73, {5, 8}},
    {"FieldTextOneTooLongMovesWhole", {5, 1}, "LINE 1:", 74, {6, 1}},
    {"PhoneTextFitsExactly", {5, 40}, "5. PHONE #:", 30, {5, 51}},
    {"PhoneTextOneTooLongMovesWhole", {5, 40}, "5. PHONE #:", 31, {6, 1}},
    {"LongTextFromColumnOneIsNotMoved", {8, 1}, "", 100, {8, 1}},
    {"TextFillingRestOfRowFromColumnTwo", {8, 2}, "", 79, {8, 2}},
    {"TextOfEightyFromColumnTwoMoves", {8, 2}, "", 80, {9, 1}},
    {"LongTextFromMidRowMovesThenWraps", {8, 60}, "", 100, {9, 1}},
    {"EmptyTextMovesNothing", {8, 50}, "", 0, {8, 50}},
};

class FitRule : public ScreenTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitRule, TextStartsWhereItFits) {
  const FitCase& c = GetParam();
  const Text item = pattern(c.length);
  writeAt(c.at.first, c.at.second, c.prefix);
  // The first column after the prefix; the prefixes are short enough not to reach the row's edge.
  const int prefixEnd = c.at.second + static_cast<int>(c.prefix.size());

  screen.printText(item);

  EXPECT_EQ(read(c.at.first, c.at.second, c.prefix.size()), c.prefix);
  EXPECT_EQ(read(c.itemStart.first, c.itemStart.second, item.size()), item);
  if (c.itemStart.first != c.at.first) {
    EXPECT_EQ(read(c.at.first, prefixEnd, static_cast<std::size_t>(81 - prefixEnd)), Text(81 - prefixEnd, ' '))
        << "the rest of the row is left alone when the item moves";
  }
  // Counts columns from 0 past the item. 73 characters from column 8 give 7 + 73 = 80, which is
  // the next row, column 1; 100 from column 1 give the next row, column 21.
  const int after = c.itemStart.second - 1 + static_cast<int>(c.length);
  EXPECT_EQ(cursor(), Place(c.itemStart.first + after / 80, after % 80 + 1));
}

INSTANTIATE_TEST_SUITE_P(Items, FitRule, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 7 + 73 characters fill row 5 and already put the cursor on row 6, so the line end goes on to row
// 7 and row 6 stays blank.
TEST_F(ScreenTest, LineEndAfterAFullRowLeavesTheNextRowEmpty) {
  writeAt(5, 1, "LINE 1:");
  screen.printText(pattern(73));
  screen.endLine();
  EXPECT_EQ(screen.rowText(6), row80(""));
  EXPECT_EQ(cursor(), Place(7, 1));
}

TEST_F(ScreenTest, EmptyTextThenLineEndIsJustALineEnd) {
  screen.moveCursor(13, 1);
  screen.printText("");
  screen.endLine();
  EXPECT_EQ(grid(), blankGrid());
  EXPECT_EQ(cursor(), Place(14, 1));
}

struct DateFitCase {
  int column;
  int dateColumn;
  Place afterDate;
  Place afterLineEnd;
};

void PrintTo(const DateFitCase& c, std::ostream* out) { *out << "from column " << c.column; }

class DateFit : public ScreenTest, public ::testing::WithParamInterface<DateFitCase> {};

// The label takes 5 columns and the date 10. From column 65 they end in 79 and the line end leads
// to row 2. From 66 they end in 80, the cursor wraps to row 2 by itself, and the line end takes it
// to row 3.
TEST_P(DateFit, DateAfterItsLabelOnRowOne) {
  const DateFitCase& c = GetParam();
  writeAt(1, c.column, "DATE:");
  screen.printText(screen.dateText());
  EXPECT_EQ(screen.rowText(1).substr(static_cast<std::size_t>(c.column - 1), 15), "DATE:03-05-1987");
  EXPECT_EQ(read(1, c.dateColumn, 10), "03-05-1987");
  EXPECT_EQ(cursor(), c.afterDate);
  screen.endLine();
  EXPECT_EQ(cursor(), c.afterLineEnd);
  EXPECT_EQ(screen.rowText(2), row80(""));
}

INSTANTIATE_TEST_SUITE_P(Columns, DateFit,
                         ::testing::Values(DateFitCase{65, 70, {1, 80}, {2, 1}}, DateFitCase{66, 71, {2, 1}, {3, 1}}));

// ---- Cursor placement ----------------------------------------------------------------------

class MoveCursorInside : public ScreenTest, public ::testing::WithParamInterface<Place> {};

TEST_P(MoveCursorInside, GoesThereWritingNothing) {
  // Set to something other than the state after a start, so that a move which reset the mark would
  // be noticed.
  screen.setCursorVisible(true, CursorForm::HalfBlock);
  screen.moveCursor(GetParam().first, GetParam().second);
  EXPECT_EQ(cursor(), GetParam());
  EXPECT_EQ(grid(), blankGrid());
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorForm(), CursorForm::HalfBlock);
}

INSTANTIATE_TEST_SUITE_P(Places, MoveCursorInside,
                         ::testing::Values(Place{1, 1}, Place{1, 80}, Place{24, 80}, Place{25, 1}, Place{25, 80}));

class MoveCursorOutside : public ScreenTest, public ::testing::WithParamInterface<Place> {};

TEST_P(MoveCursorOutside, RaisesFiveAndChangesNothing) {
  // Leaves the cursor at column 37, away from the top left, so a refused move that had still
  // changed a row or column would show.
  writeAt(7, 33, "HERE");
  const std::vector<Cell> before = grid();
  try {
    screen.moveCursor(GetParam().first, GetParam().second);
    // Reached if the move raises nothing; without it such a move would slip past the check of the
    // number.
    FAIL() << "no error raised";
  } catch (const console::RunError& error) {
    EXPECT_EQ(error.number, 5);
  }
  EXPECT_EQ(grid(), before);
  EXPECT_EQ(cursor(), Place(7, 37));
}

// Each bound is missed by one, at the top and at the bottom, and then by far, up to the ends of
// the 16-bit range. One bad coordinate is enough, even if the other is valid.
INSTANTIATE_TEST_SUITE_P(Places, MoveCursorOutside,
                         ::testing::Values(Place{0, 1}, Place{26, 1}, Place{1, 0}, Place{1, 81}, Place{-1, 5},
                                           Place{5, -1}, Place{256, 1}, Place{1, 256}, Place{-32768, -32768},
                                           Place{32767, 32767}));

// ---- Clearing and the start ------------------------------------------------------------------

TEST_F(ScreenTest, ClearBlanksEveryRowAndKeepsTheCursorMark) {
  writeAt(1, 1, "TOP");
  // Row 25 stays put when the others scroll, but clearing must take it too.
  writeAt(25, 1, "BOTTOM");
  screen.setCursorVisible(true, CursorForm::HalfBlock);
  screen.moveCursor(10, 10);

  screen.clear();

  EXPECT_EQ(grid(), blankGrid());
  EXPECT_EQ(cursor(), Place(1, 1));
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorForm(), CursorForm::HalfBlock);
}

TEST_F(ScreenTest, HidingTheKeyLineLeavesRowTwentyFive) {
  writeAt(25, 1, "BOTTOM");
  const std::vector<Cell> before = grid();
  screen.hideKeyLine();
  EXPECT_EQ(grid(), before);
  // BOTTOM has six letters, so the cursor stood at column 7 and must still be there.
  EXPECT_EQ(cursor(), Place(25, 7));
}

TEST_F(ScreenTest, StartGivesBlankScreenHiddenCursorAndNoListener) {
  writeAt(12, 40, "SOMETHING");
  screen.setCursorVisible(true, CursorForm::HalfBlock);
  int calls = 0;
  screen.setOnScroll([&] { ++calls; });

  screen.start();

  EXPECT_EQ(grid(), blankGrid());
  EXPECT_EQ(cursor(), Place(1, 1));
  EXPECT_FALSE(screen.cursorVisible());
  screen.moveCursor(24, 1);
  // A line end on row 24 scrolls, which would run the listener if it were still set.
  screen.endLine();
  EXPECT_EQ(calls, 0) << "the start drops the scroll listener";
}

}  // namespace
