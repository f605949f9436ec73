// The line editor: the keys of the action table, the two modes, the length limit, Tab, and
// lines that wrap and scroll.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/console/keyboard_fixture.h"

namespace keyboard_test {
namespace {

using console::CursorForm;

// Keys typed at row 5, column 1, over older text (if any) that stood there before.
struct EditCase {
  const char* name;
  std::vector<ScriptedKeys::Item> keys;  // Enter is added
  Text line;                             // the line handed back
  Text row;                              // row 5 afterwards
  Text olderText = "";
  // No entry in the table below sets this, so each of those cases also requires that its keys
  // sound no warning.
  std::size_t warnings = 0;
};

// GoogleTest finds this by argument lookup and uses it in messages; without it a failing case
// would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditKeysTest : public KeyboardFixture, public ::testing::WithParamInterface<EditCase> {};

// The whole script is queued before inputLine is called, because that call returns only once it
// has read the Enter. The row is compared over all 80 columns, so a cell left over to the right of
// the text fails the case too.
TEST_P(EditKeysTest, EditsTheLineAndItsCells) {
  const EditCase& c = GetParam();
  // Needed even when there is no older text, since it also puts the cursor at row 5, column 1,
  // where the expected row and final cursor position are counted from.
  showOlderText(5, 1, c.olderText);
  script(c.keys);
  script({kEnter});
  EXPECT_EQ(keyboard.inputLine(""), c.line);
  EXPECT_EQ(screen.rowText(5), padded(c.row));
  EXPECT_EQ(cursor(), (ScreenPos{6, 1}));
  EXPECT_EQ(warnings(), c.warnings);
}

// Each name becomes part of a test name, so it must be unique and hold only letters and digits. In
// the cases over older text the editor changes just the cells its line has used. In
// DelOverOlderText, "abcd" over the digits gives "abcd456789"; deleting the b pulls "cd" left and
// blanks the fourth cell, giving "acd 456789", and the digits from 4 on stay put.
// InsertOverOlderText is the reverse: the c pushed right covers the 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeysTest,
    ::testing::Values(
        EditCase{"Typed", {"Smith, John; \"Jr.\" "}, "Smith, John; \"Jr.\" ", "Smith, John; \"Jr.\" "},
        EditCase{"OverwriteInMiddle", {"ABC", NamedKey::Left, NamedKey::Left, "x"}, "AxC", "AxC"},
        EditCase{"InsertInMiddle", {"ABC", NamedKey::Left, NamedKey::Left, NamedKey::Insert, "xy"}, "AxyBC", "AxyBC"},
        EditCase{"InsertKeyTwiceIsOverwrite",
                 {"ABC", NamedKey::Left, NamedKey::Left, NamedKey::Insert, NamedKey::Insert, "x"}, "AxC", "AxC"},
        EditCase{"InsertThenLeftReplaces", {"ABC", NamedKey::Insert, NamedKey::Left, "x"}, "ABx", "ABx"},
        EditCase{"InsertThenRightReplaces",
                 {"ABC", NamedKey::Left, NamedKey::Left, NamedKey::Insert, NamedKey::Right, "x"}, "ABx", "ABx"},
        EditCase{"CtrlRIsInsert", {"ABC", NamedKey::Left, NamedKey::Left, "\x12", "x"}, "AxBC", "AxBC"},
        EditCase{"BackspaceKeepsInsert", {"ABC", NamedKey::Left, NamedKey::Insert, kBackspace, "x"}, "AxC", "AxC"},
        EditCase{"BackspaceInMiddle", {"ABC", NamedKey::Left, kBackspace}, "AC", "AC"},
        EditCase{"BackspaceAtStartIsSilent", {kBackspace, "A"}, "A", "A"},
        EditCase{"DelInMiddle", {"ABCD", NamedKey::Left, NamedKey::Left, NamedKey::Left, kDel}, "ACD", "ACD"},
        EditCase{"DelKeyIs127", {"AB", NamedKey::Left, NamedKey::Delete}, "A", "A"},
        EditCase{"DelAtEndDoesNothing", {"AB", kDel}, "AB", "AB"},
        EditCase{"DelKeepsCursor", {"ABCD", NamedKey::Left, NamedKey::Left, kDel, "x"}, "ABx", "ABx"},
        EditCase{"EndAfterDel", {"ABCD", NamedKey::Left, NamedKey::Left, NamedKey::Left, kDel, NamedKey::End, "x"},
                 "ACDx", "ACDx"},
        EditCase{"EndAfterBackspace", {"ABCD", NamedKey::Left, kBackspace, NamedKey::End, "x"}, "ABDx", "ABDx"},
        EditCase{"EndAfterCtrlEnd", {"ABCD", NamedKey::Left, NamedKey::Left, kCtrlEnd, NamedKey::Left, NamedKey::End, "x"},
                 "ABx", "ABx"},
        EditCase{"EndAfterInsert", {"ABC", NamedKey::Left, NamedKey::Left, NamedKey::Insert, "x", NamedKey::End, "D"},
                 "AxBCD", "AxBCD"},
        EditCase{"EndGoesToEndOfLine", {"ABC", NamedKey::Left, NamedKey::Left, NamedKey::End, "D"}, "ABCD", "ABCD"},
        EditCase{"CtrlNIsEnd", {"ABC", NamedKey::Left, NamedKey::Left, "\x0e", "D"}, "ABCD", "ABCD"},
        EditCase{"CtrlEndCutsTheRest", {"ABCD", NamedKey::Left, NamedKey::Left, kCtrlEnd, "x"}, "ABx", "ABx"},
        EditCase{"CtrlEndKeyIsCode5", {"ABCD", NamedKey::Left, NamedKey::Left, NamedKey::CtrlEnd}, "AB", "AB"},
        EditCase{"EscEmptiesTheLine", {"ABC", kEsc, "Z"}, "Z", "Z"},
        EditCase{"EnterInMiddleTakesWholeLine", {"ABC", NamedKey::Left, NamedKey::Left}, "ABC", "ABC"},
        EditCase{"CtrlPgDnIsCode1", {"A", NamedKey::CtrlPgDn}, "A\x01", "A\x01"},
        EditCase{"ControlCodesAreCharacters", {"\x01\x04\x0f\x1a"}, "\x01\x04\x0f\x1a", "\x01\x04\x0f\x1a"},
        EditCase{"BellCodeIsAGlyph", {"\a", "B"}, "\aB", "\aB"},
        EditCase{"EscOverOlderText", {"abc", kEsc, "Z"}, "Z", "Z  3456789", "0123456789"},
        EditCase{"CtrlEndOverOlderText", {"abcd", NamedKey::Left, NamedKey::Left, kCtrlEnd}, "ab", "ab  456789",
                 "0123456789"},
        EditCase{"DelOverOlderText", {"abcd", NamedKey::Left, NamedKey::Left, NamedKey::Left, kDel}, "acd",
                 "acd 456789", "0123456789"},
        EditCase{"InsertOverOlderText", {"abc", NamedKey::Left, NamedKey::Insert, "x"}, "abxc", "abxc456789",
                 "0123456789"},
        EditCase{"TypingOverOlderText", {"ab"}, "ab", "ab23456789", "0123456789"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys without an action sound the warning and leave the line as it was.
class WarningKeysTest : public KeyboardFixture, public ::testing::WithParamInterface<ScriptedKeys::Item> {};

// The x after the tested key is the probe. Left puts the cursor on the C, so "ABx" comes out only
// if the key moved nothing, added nothing and left overwrite mode on.
TEST_P(WarningKeysTest, SoundsAndChangesNothing) {
  script({"ABC", NamedKey::Left, GetParam(), "x", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), "ABx");
  EXPECT_EQ(screen.rowText(1), padded("ABx"));
  EXPECT_EQ(warnings(), 1u);
}

// Without a name generator these tests are numbered by position, so adding a key in the middle
// renumbers the ones after it. The line feed belongs here because Enter is the carriage return
// alone.
INSTANTIATE_TEST_SUITE_P(Keys, WarningKeysTest,
                         ::testing::Values(NamedKey::Up, NamedKey::Down, NamedKey::Home, NamedKey::CtrlHome,
                                           NamedKey::CtrlLeft, NamedKey::CtrlRight, NamedKey::Other, "\x02", "\x06",
                                           "\n", "\x0b", "\x0c", "\x1e", "\x1f"));

// The keys that switch insert mode off show it in the cursor mark at the next wait.
struct ModeCase {
  ScriptedKeys::Item key;
  CursorForm form;
};

// The key is a variant of named keys and typed text, so the visitor must be generic to print
// whichever one it holds.
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << "after ";
  std::visit([out](const auto& key) { *out << testing::PrintToString(key); }, c.key);
}

class InsertModeTest : public KeyboardFixture, public ::testing::WithParamInterface<ModeCase> {};

// The look is queued after the tested key and before Enter, so it runs in the wait that follows
// that key. HalfBlock is the mark of insert mode and Underline that of overwrite mode. Up sounds a
// warning but keeps insert mode, so it expects HalfBlock.
TEST_P(InsertModeTest, CursorMarkShowsTheMode) {
  script({"ABC", NamedKey::Left, NamedKey::Insert, GetParam().key});
  CursorForm seen = CursorForm::Underline;
  // Starts false so that the check for a visible mark also fails if the look never ran; the form
  // alone could not tell, as it starts as Underline.
  bool visible = false;
  whileWaiting([&] {
    seen = screen.cursorForm();
    visible = screen.cursorVisible();
  });
  script({kEnter});
  keyboard.inputLine("");
  EXPECT_TRUE(visible);
  EXPECT_EQ(seen, GetParam().form);
  // The mark is shown only for the waits and must be off again once the line is handed back.
  EXPECT_FALSE(screen.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, InsertModeTest,
                         ::testing::Values(ModeCase{NamedKey::Left, CursorForm::Underline},
                                           ModeCase{NamedKey::Right, CursorForm::Underline},
                                           ModeCase{NamedKey::End, CursorForm::Underline},
                                           ModeCase{kCtrlEnd, CursorForm::Underline},
                                           ModeCase{kEsc, CursorForm::Underline},
                                           ModeCase{kBackspace, CursorForm::HalfBlock},
                                           ModeCase{kDel, CursorForm::HalfBlock},
                                           ModeCase{"x", CursorForm::HalfBlock},
                                           ModeCase{NamedKey::Up, CursorForm::HalfBlock}));

class EditorTest : public KeyboardFixture {};

// The prompt takes columns 1 and 2 of row 3 and "AB" the next two, so the wait finds the cursor in
// column 5.
TEST_F(EditorTest, WaitShowsTheCursorMarkOnAnUpToDateTerminal) {
  screen.moveCursor(3, 1);
  script({"AB"});
  ScreenPos during{};
  bool visible = false;
  std::string shownRow;
  whileWaiting([&] {
    visible = screen.cursorVisible();
    during = cursor();
    // The display's rows count from 0, so index 2 is screen row 3.
    shownRow = display.lastRows.at(2);
  });
  script({kEnter});
  keyboard.inputLine("Q?");
  EXPECT_TRUE(visible);
  EXPECT_EQ(during, (ScreenPos{3, 5}));
  EXPECT_EQ(shownRow, padded("Q?AB"));  // brought up to date before the wait, not only later
  EXPECT_FALSE(screen.cursorVisible());
}

// At the limit a further character is refused with one warning each, so b and c give two. The 255
// cells are three full rows and 15 cells of row 4, which leaves the cursor in column 16; Left then
// steps back onto the last a, and Z replaces it without adding to the length.
TEST_F(EditorTest, OverwriteStopsAt255Characters) {
  const Text full(255, 'a');
  script({full, "b", "c"});
  std::size_t warningsAtFull = 0;
  ScreenPos during{};
  whileWaiting([&] {
    warningsAtFull = warnings();
    during = cursor();
  });
  // Replacing inside a full line is still allowed.
  script({NamedKey::Left, "Z", kEnter});
  const Text line = keyboard.inputLine("");
  EXPECT_EQ(warningsAtFull, 2u);
  EXPECT_EQ(during, (ScreenPos{4, 16}));  // 255 cells from row 1, column 1
  EXPECT_EQ(line, Text(254, 'a') + "Z");
  EXPECT_EQ(screen.rowText(4), padded(Text(14, 'a') + "Z"));
}

TEST_F(EditorTest, InsertIntoAFullLineChangesNothing) {
  Text full;
  // The letters run through the alphabet so that a shift by one cell shows; in a row of equal
  // letters it would go unseen.
  for (int i = 0; i < 255; ++i) full += static_cast<char>('a' + i % 26);
  // Three steps left put the cursor on the third character from the end, so an insertion there
  // would have to push text past the limit.
  script({full, NamedKey::Left, NamedKey::Left, NamedKey::Left, NamedKey::Insert});
  std::vector<Text> before;
  std::vector<Text> after;
  ScreenPos cursorBefore{};
  ScreenPos cursorAfter{};
  whileWaiting([&] {
    for (int r = 1; r <= 4; ++r) before.push_back(screen.rowText(r));
    cursorBefore = cursor();
  });
  // Queued between the two looks, so the first sees the screen before the refused key and the
  // second right after it.
  script({"Z"});
  whileWaiting([&] {
    for (int r = 1; r <= 4; ++r) after.push_back(screen.rowText(r));
    cursorAfter = cursor();
  });
  script({kEnter});
  EXPECT_EQ(keyboard.inputLine(""), full);
  EXPECT_EQ(after, before);
  EXPECT_EQ(cursorAfter, cursorBefore);
  EXPECT_EQ(warnings(), 1u);
}

// The b lands in column 80 and the c on row 2. Three steps left cross back over the row end to the
// last a in column 79; X and Y then take columns 79 and 80, and "abc" moves down to row 2.
TEST_F(EditorTest, InsertMovesTheRestAcrossTheRowEnd) {
  const Text first(79, 'a');
  script({first, "bc", NamedKey::Left, NamedKey::Left, NamedKey::Left, NamedKey::Insert, "XY", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), Text(78, 'a') + "XYabc");
  EXPECT_EQ(screen.rowText(1), padded(Text(78, 'a') + "XY"));
  EXPECT_EQ(screen.rowText(2), padded("abc"));
}

// A Tab goes to the next column that is a multiple of eight, and from such a column it goes a full
// eight further. The x therefore stands in column 16, after 7 + 8 = 15 spaces.
TEST_F(EditorTest, TabStopsAtMultiplesOfEight) {
  ScreenPos afterFirst{};
  ScreenPos afterSecond{};
  script({kTab});
  whileWaiting([&] { afterFirst = cursor(); });
  script({kTab});
  whileWaiting([&] { afterSecond = cursor(); });
  script({"x", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), Text(15, ' ') + "x");
  EXPECT_EQ(afterFirst, (ScreenPos{1, 8}));    // seven spaces from column 1
  EXPECT_EQ(afterSecond, (ScreenPos{1, 16}));  // eight from column 8
}

// The stops belong to screen columns, not to positions in the line: from column 11 the next is 16,
// so the line gets five spaces although it starts there. The row shows 15 blanks, ten of them left
// of the line.
TEST_F(EditorTest, TabFromColumnElevenAddsFive) {
  screen.moveCursor(2, 11);
  script({kTab, "x", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), Text(5, ' ') + "x");
  EXPECT_EQ(screen.rowText(2), padded(Text(15, ' ') + "x"));
}

// The cursor is on the B in column 2, so six spaces go in and the B moves to column 8.
TEST_F(EditorTest, TabInInsertModeInsertsSpaces) {
  script({"AB", NamedKey::Left, NamedKey::Insert, kTab, kEnter});
  EXPECT_EQ(keyboard.inputLine(""), "A" + Text(6, ' ') + "B");
  EXPECT_EQ(screen.rowText(1), padded("A" + Text(6, ' ') + "B"));
}

// A Tab is refused as a whole, with one warning and no spaces added. Its limit is one tighter than
// for typed characters: 247 + 8 = 255 is refused, while typing may fill all 255.
TEST_F(EditorTest, TabThatWouldReach255IsRefused) {
  // 240 characters leave the cursor in column 1: a Tab adds 7 (247), the next would add 8.
  script({Text(240, 'a'), kTab, kTab, kEnter});
  EXPECT_EQ(keyboard.inputLine(""), Text(240, 'a') + Text(7, ' '));
  EXPECT_EQ(warnings(), 1u);
}

// The 81st character stands alone on row 6. The first Left goes onto it, the second to column 80
// of row 5, so Z replaces the 80th character and the last one stays.
TEST_F(EditorTest, LeftFromColumnOneGoesToColumn80Above) {
  screen.moveCursor(5, 1);
  script({Text(81, 'a'), NamedKey::Left, NamedKey::Left});
  ScreenPos during{};
  whileWaiting([&] { during = cursor(); });
  script({"Z", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), Text(79, 'a') + "Za");
  EXPECT_EQ(during, (ScreenPos{5, 80}));
  EXPECT_EQ(screen.rowText(5), padded(Text(79, 'a') + "Z"));
  EXPECT_EQ(screen.rowText(6), padded("a"));
}

// Enter moves to the row below the cursor, not below the end of the line, so the cursor ends on
// row 6, on top of the 81st character. The line handed back is still whole.
TEST_F(EditorTest, EnterOnTheFirstRowOfTwoEndsTheLineThere) {
  screen.moveCursor(5, 1);
  script({Text(81, 'a'), NamedKey::Left, NamedKey::Left, kEnter});
  EXPECT_EQ(keyboard.inputLine(""), Text(81, 'a'));
  EXPECT_EQ(cursor(), (ScreenPos{6, 1}));
}

// Eighty characters fill row 24 and the wrap scrolls the screen, so the line now starts on row 23
// and MARK has gone up to row 22. Esc must use the moved start: with the old one it would leave
// row 23 filled and put the cursor on row 24.
TEST_F(EditorTest, LineOnRow24ScrollsAndEscStillFindsItsStart) {
  showOlderText(23, 1, "MARK");
  // Needed because showOlderText leaves the cursor at the start of the older text on row 23.
  screen.moveCursor(24, 1);
  script({Text(85, 'x')});
  std::vector<Text> typed;
  whileWaiting([&] {
    for (int r = 22; r <= 24; ++r) typed.push_back(screen.rowText(r));
  });
  script({kEsc});
  ScreenPos afterEsc{};
  std::vector<Text> blanked;
  whileWaiting([&] {
    afterEsc = cursor();
    for (int r = 22; r <= 24; ++r) blanked.push_back(screen.rowText(r));
  });
  script({"ok", kEnter});
  EXPECT_EQ(keyboard.inputLine(""), "ok");
  EXPECT_EQ(typed, (std::vector<Text>{padded("MARK"), Text(80, 'x'), padded("xxxxx")}));
  EXPECT_EQ(afterEsc, (ScreenPos{23, 1}));
  EXPECT_EQ(blanked, (std::vector<Text>{padded("MARK"), padded(""), padded("")}));
  EXPECT_EQ(screen.rowText(23), padded("ok"));
  EXPECT_EQ(cursor(), (ScreenPos{24, 1}));
}

TEST_F(EditorTest, InsertionThatScrollsKeepsTheCursorWithTheText) {
  // 79 characters from row 24, column 1; the insertion pushes the last one into column 80,
  // which scrolls, so the place the cursor returns to must move up with the text.
  Text typed;
  for (int i = 0; i < 79; ++i) typed += static_cast<char>('0' + i % 10);
  screen.moveCursor(24, 1);
  // The cursor goes from column 80 back to column 77, onto the character at index 76, which is
  // where the expected line is split.
  script({typed, NamedKey::Left, NamedKey::Left, NamedKey::Left, NamedKey::Insert, "Z"});
  ScreenPos afterZ{};
  whileWaiting([&] { afterZ = cursor(); });
  script({"Y", kEnter});
  const Text expected = typed.substr(0, 76) + "ZY" + typed.substr(76);
  EXPECT_EQ(keyboard.inputLine(""), expected);
  // One row up because of the scroll, and one column right of the Z in column 77.
  EXPECT_EQ(afterZ, (ScreenPos{23, 78}));
  EXPECT_EQ(screen.rowText(23), padded(expected.substr(0, 80)));
  // The Y brings the line to 81 characters, so just the last one is on row 24.
  EXPECT_EQ(screen.rowText(24), padded(expected.substr(80)));
}

// Here the scroll comes from the insertion that fills column 80, not from typing at the end. Esc
// must still blank from row 23, where the line now starts.
TEST_F(EditorTest, EscAfterAScrollingInsertBlanksTheWholeLine) {
  screen.moveCursor(24, 1);
  script({Text(79, 'a'), NamedKey::Left, NamedKey::Insert, "b", kEsc, kEnter});
  EXPECT_EQ(keyboard.inputLine(""), "");
  EXPECT_EQ(screen.rowText(23), padded(""));
  EXPECT_EQ(screen.rowText(24), padded(""));
}

TEST_F(EditorTest, ScrollingAfterTheLineLeavesTheKeyboardAlone) {
  // A Keyboard of its own, as the fixture's lives until the test ends and could not be destroyed
  // before the scroll.
  auto scoped = std::make_unique<console::Keyboard>(screen, keys, trap);
  screen.moveCursor(24, 1);
  script({"a", kEnter});
  scoped->inputLine("");
  scoped.reset();
  // The keyboard is gone: a scroll now must not reach it.
  screen.endLine();
  // The a was typed on row 24; Enter scrolled it to row 23, and the scroll after the reset moved
  // it on to row 22.
  EXPECT_EQ(screen.rowText(22), padded("a"));
}

}  // namespace
}  // namespace keyboard_test
