// The list format of numbers and the number items that print it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "console/number_text.h"
#include "console/screen.h"
#include "tests/support/fakes.h"

namespace {

using console::numberText;
using console::Screen;
using console::Text;

struct FloatCase {
  float value;
  const char* text;
};

// Names a failing case by its expected text, because two floats that differ can look alike when
// printed.
void PrintTo(const FloatCase& c, std::ostream* out) { *out << c.text; }

// The examples of the list format, then the edges of the number range and eighth digits of
// exactly 5, which round away from zero (the C library's printf would round them to even).
const FloatCase kFloatCases[] = {
    {0.0f, " 0"},
    {-0.0f, " 0"},
    {1.0f, " 1"},
    {3.0f, " 3"},
    {10.0f, " 10"},
    {-3.0f, "-3"},
    {2.5f, " 2.5"},
    {-2.5f, "-2.5"},
    {0.5f, " .5"},
    {-0.001f, "-.001"},
    {0.0123f, " .0123"},
    {0.000015f, " .000015"},
    {0.0000001f, " .0000001"},
    {0.00000015f, " 1.5E-07"},
    {0.00000001f, " 1E-08"},
    {0.01234567f, " 1.234567E-02"},
    {1.0f / 3.0f, " .3333333"},
    {2.0f / 3.0f, " .6666667"},
    {3.14159265f, " 3.141593"},
    {123456.7f, " 123456.7"},
    {1000000.0f, " 1000000"},
    {1234567.5f, " 1234568"},
    {9999999.0f, " 9999999"},
    {9999999.5f, " 1E+07"},
    {10000000.0f, " 1E+07"},
    {12345678.0f, " 1.234568E+07"},
    {16777216.0f, " 1.677722E+07"},
    {1.7E+38f, " 1.7E+38"},
    {1234568.5f, " 1234569"},
    {-1234568.5f, "-1234569"},
    {123456.25f, " 123456.3"},
    {-123456.25f, "-123456.3"},
    {std::ldexp(1.0f, -128), " 2.938736E-39"},
    {std::ldexp(1.0f, 127) - std::ldexp(1.0f, 103), " 1.701412E+38"},
};

class ListFormat : public ::testing::TestWithParam<FloatCase> {};

// The first place is a minus sign or a space, and the value is rounded to seven significant
// digits. Plain form is kept while those digits need at most seven places on either side of the
// point: .0000001 has seven decimals and stays, .00000015 would need eight and becomes 1.5E-07.
// Likewise 9999999 stays and 10000000 becomes 1E+07.
TEST_P(ListFormat, SingleNumber) { EXPECT_EQ(numberText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Values, ListFormat, ::testing::ValuesIn(kFloatCases));

struct IntegerCase {
  std::int16_t value;
  const char* text;
};

void PrintTo(const IntegerCase& c, std::ostream* out) { *out << c.value; }

class IntegerListFormat : public ::testing::TestWithParam<IntegerCase> {};

// The static type int16_t picks the integer overload. -32768 is the edge to watch: its magnitude
// does not fit in 16 bits, so it cannot be negated in that type.
TEST_P(IntegerListFormat, SixteenBitInteger) { EXPECT_EQ(numberText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Values, IntegerListFormat,
                         ::testing::Values(IntegerCase{0, " 0"}, IntegerCase{1, " 1"}, IntegerCase{53, " 53"},
                                           IntegerCase{-3, "-3"}, IntegerCase{1000, " 1000"},
                                           IntegerCase{32767, " 32767"}, IntegerCase{-32768, "-32768"}));

// ---- Number items on the screen --------------------------------------------------------------

using Place = std::pair<int, int>;

struct ItemCase {
  const char* name;
  Place at;
  Text prefix;
  bool integer;
  // Holds the integer cases too; they are small whole numbers, which a float stores exactly.
  float value;
  Place itemStart;
  Text item;  // the list format and the space after it
  Place end;
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

// The space after a number counts in the fit: " 53 " takes columns 77 to 80 and stays, while " 100
// " would reach 81 and moves to the next row. An item that ends in column 80 leaves the cursor on
// the next row at once, hence the end at row 4, column 1.
const ItemCase kItemCases[] = {
    {"IntegerFitsInLastFourColumns", {3, 77}, "", true, 53, {3, 77}, " 53 ", {4, 1}},
    {"IntegerOneTooLongMovesWhole", {3, 77}, "", true, 100, {4, 1}, " 100 ", {4, 6}},
    {"NumberAfterOf", {3, 1}, "OF", false, 2.5f, {3, 3}, " 2.5 ", {3, 8}},
    {"IntegerAfterErrorSign", {23, 1}, "ERROR #", true, 53, {23, 8}, " 53 ", {23, 12}},
    {"NegativeFitsInLastThree", {3, 78}, "", false, -3, {3, 78}, "-3 ", {4, 1}},
    {"NegativeOneTooLongMoves", {3, 79}, "", false, -3, {4, 1}, "-3 ", {4, 4}},
    {"ExponentFormMovesWhole", {3, 70}, "", false, 12345678, {4, 1}, " 1.234568E+07 ", {4, 15}},
};

// The clock is declared first because the speaker and the screen are built on it. No display is
// attached; these tests read the grid directly.
class ScreenFixture : public ::testing::Test {
 protected:
  ScreenFixture() { screen.start(); }
  testing_support::FakeClock clock;
  testing_support::RecordingSpeaker speaker{clock};
  Screen screen{clock, speaker};
};

class NumberItem : public ScreenFixture, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(NumberItem, PrintsListFormatAndASpaceWhereItFits) {
  const ItemCase& c = GetParam();
  screen.moveCursor(c.at.first, c.at.second);
  screen.printText(c.prefix);
  if (c.integer) {
    screen.printInteger(static_cast<std::int16_t>(c.value));
  } else {
    screen.printNumber(c.value);
  }
  // Columns count from 1, positions in the row's text from 0.
  const auto start = static_cast<std::size_t>(c.itemStart.second - 1);
  EXPECT_EQ(screen.rowText(c.itemStart.first).substr(start, c.item.size()), c.item);
  if (c.itemStart.first != c.at.first) {
    // Holds because the cases that move have no prefix; a prefix would stay behind on the old row.
    EXPECT_EQ(screen.rowText(c.at.first), Text(80, ' ')) << "the whole item moved";
  }
  EXPECT_EQ((Place{screen.cursorRow(), screen.cursorColumn()}), c.end);
}

INSTANTIATE_TEST_SUITE_P(Items, NumberItem, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFixture, CopyCounterStatement) {
  screen.moveCursor(10, 1);
  screen.printText("PRINTING LABEL #");
  screen.printNumber(1);
  screen.printText("OF");
  screen.printNumber(2);
  screen.endLine();
  // The spaces round the numbers come from the number items alone: 16 characters, " 1 ", "OF" and
  // " 2 " make 24, leaving 56 blanks.
  EXPECT_EQ(screen.rowText(10), "PRINTING LABEL # 1 OF 2 " + Text(56, ' '));
  EXPECT_EQ((Place{screen.cursorRow(), screen.cursorColumn()}), (Place{11, 1}));
}

}  // namespace
