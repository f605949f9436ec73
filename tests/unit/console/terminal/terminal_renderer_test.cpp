// The renderer against a real terminal emulator: what a person would see after the bytes it
// sent, and how many bytes that took.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>

#include "console/code_page.h"
#include "console/screen.h"
#include "console/terminal/terminal_caps.h"
#include "console/terminal/terminal_renderer.h"
#include "tests/support/fakes.h"
#include "tests/unit/console/terminal/terminal_test_vterm.h"

namespace {

using console::CursorForm;
using console::Screen;
using console::TerminalCaps;
using console::TerminalRenderer;
using terminal_test::EmulatedTerminal;

TerminalCaps loadCaps(const char* term) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto caps = TerminalCaps::load(term, fd);
  ::close(fd);
  return caps;
}

// Codes the screen's cell rule turns into moves rather than glyphs.
bool isMove(int code) { return code == 10 || code == 12 || code == 13 || code == 28 || code == 29; }

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    readFd_ = fds[0];
    writeFd_ = fds[1];
    ::fcntl(readFd_, F_SETFL, O_NONBLOCK);
    screen.start();
  }
  ~RendererTest() override {
    ::close(readFd_);
    ::close(writeFd_);
  }

  // The renderer is told the emulator's window, as the terminal back end tells it the real one.
  TerminalRenderer& renderer() {
    if (!renderer_) {
      renderer_ = std::make_unique<TerminalRenderer>(caps, writeFd_, utf8);
      renderer_->setWindow(term.rows(), term.columns());
    }
    return *renderer_;
  }
  // Presents the grid and hands what was sent to the emulator; returns the bytes.
  std::string present() {
    renderer().present(screen);
    return collect();
  }
  std::string collect() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readFd_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    term.feed(bytes);
    return bytes;
  }

  // Writes bytes as glyphs from a place, without moving the cursor mark's state.
  void put(int row, int column, const std::string& bytes) {
    screen.moveCursor(row, column);
    for (char c : bytes) screen.echoChar(static_cast<std::uint8_t>(c));
  }

  char32_t expectedGlyph(std::uint8_t code) const {
    return utf8 ? console::toUnicode(code) : static_cast<char32_t>(console::asciiStandIn(code));
  }
  // Every cell of the grid's corner of the window shows the glyph of the grid's cell, and
  // every cell of a larger window outside it is blank.
  void expectShowsGrid(int skipRow = 0, int skipColumn = 0) {
    int wrong = 0;
    for (int r = 1; r <= term.rows(); ++r) {
      for (int c = 1; c <= term.columns(); ++c) {
        if (r == skipRow && c == skipColumn) continue;
        const bool inGrid = r <= Screen::kRows && c <= Screen::kColumns;
        const char32_t want = inGrid ? expectedGlyph(screen.cell(r, c).code) : U' ';
        if (term.at(r, c) != want && ++wrong <= 5) {
          ADD_FAILURE() << "row " << r << " column " << c << ": shows U+" << std::hex
                        << static_cast<unsigned>(term.at(r, c)) << ", want U+" << static_cast<unsigned>(want);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // A screen like the program's main screen: a title and date, hints, the menu question and
  // the list of label files, about 300 visible characters.
  void drawMainScreen() {
    put(1, 1, "TAGWELL  MAILING LABEL PROGRAM");
    put(1, 65, "DATE: 03-05-1987");
    put(3, 1, "O = OPEN A LABEL FILE   N = NEW LABEL   P = PRINTER CODES   E = END");
    put(4, 1, "LABEL FILES ARE KEPT IN THE CURRENT DIRECTORY AS NAME.TGW");
    put(10, 1, "ENTER O, N, P OR E:");
    const char* names[] = {"SMITH", "JONES", "BROWN", "MILLER", "DAVIS", "GARCIA", "WILSON", "MOORE",
                           "TAYLOR", "WHITE", "HARRIS", "MARTIN"};
    for (int i = 0; i < 12; ++i) {
      std::string name = std::string(names[i]) + "   ";
      name = name.substr(0, 8) + ".TGW";
      put(12 + i / 6, 1 + (i % 6) * 13, name);
    }
    screen.moveCursor(10, 21);
  }
  // Byte sequences that would act on a terminal if a cell's code reached it as itself, and
  // every code that is a glyph.
  void drawHostileGrid() {
    const std::string hostile[] = {
        "\x1b]0;pwned\x07", "\x1b[2J", "\x1b" "c", "\x1b[?1049h", "\x1b[?25h", "\x9b" "31m", "\x0e",
        "\x90" "q\x9c",     "\x1b[5;5r", "\x07\x07\x08\x09\x0b",
    };
    int row = 1;
    for (const auto& bytes : hostile) put(row++, 3, bytes);
    std::string all;
    for (int code = 0; code < 256; ++code) {
      if (!isMove(code)) all += static_cast<char>(code);
    }
    put(15, 1, all);
  }

  int visibleCharacters() const {
    int n = 0;
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) n += screen.cell(r, c).code != ' ';
    }
    return n;
  }

  testing_support::FakeClock clock;
  testing_support::RecordingSpeaker speaker{clock};
  Screen screen{clock, speaker};
  TerminalCaps caps = loadCaps("xterm-256color");
  bool utf8 = true;
  EmulatedTerminal term;

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  std::unique_ptr<TerminalRenderer> renderer_;
};

TEST_F(RendererTest, EveryCodeShowsAsItsGlyphAndNeverActsOnTheTerminal) {
  drawHostileGrid();
  const std::string bytes = present();
  expectShowsGrid();
  EXPECT_EQ(term.bells, 0);
  EXPECT_EQ(term.title, "");
  EXPECT_FALSE(term.cursorVisible);
  EXPECT_EQ(term.pushedLines, 0);
  EXPECT_TRUE(term.movedFrom.empty());
  // No C1 control goes out: in UTF-8 the characters from U+0080 to U+009F are controls.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) == 0xC2) {
      EXPECT_GE(static_cast<unsigned char>(bytes[i + 1]), 0xA0);
    }
  }
}

TEST_F(RendererTest, AsciiStandInsWhereTheLocaleIsNotUtf8) {
  utf8 = false;
  drawHostileGrid();
  const std::string bytes = present();
  expectShowsGrid();
  EXPECT_EQ(term.bells, 0);
  EXPECT_EQ(term.title, "");
  for (char c : bytes) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(RendererTest, OnlyChangedCellsAreSent) {
  drawMainScreen();
  screen.setCursorVisible(true);
  const std::string full = present();
  expectShowsGrid();
  EXPECT_EQ(present(), "") << "nothing changed";

  // Typing one character: one cell and the cursor's move.
  screen.echoChar('N');
  const std::string typed = present();
  expectShowsGrid();
  EXPECT_EQ(term.cursorRow(), 10);
  EXPECT_EQ(term.cursorColumn(), 22);
  EXPECT_LE(typed.size(), 20u);

  // One cell far from the cursor: a move there, the glyph, and the move back.
  put(25, 40, "\xdb");
  screen.moveCursor(10, 22);
  const std::string far = present();
  expectShowsGrid();
  EXPECT_LE(far.size(), 30u);

  std::cout << "[ bytes    ] full redraw of " << visibleCharacters() << " visible characters: " << full.size()
            << "; one typed character: " << typed.size() << "; one distant cell: " << far.size() << '\n';
  EXPECT_LT(full.size(), 2u * visibleCharacters() + 200u);
}

TEST_F(RendererTest, ANewScreenClearsInsteadOfBlankingEveryCell) {
  drawMainScreen();
  present();
  screen.clear();
  put(5, 1, "LINE 1:");
  const std::string bytes = present();
  expectShowsGrid();
  EXPECT_LT(bytes.size(), 100u);
}

TEST_F(RendererTest, RowTailsAreErased) {
  put(7, 1, std::string(80, 'x'));
  present();
  put(7, 1, "short");
  for (int c = 6; c <= 80; ++c) screen.echoChar(' ');
  const std::string bytes = present();
  expectShowsGrid();
  EXPECT_LT(bytes.size(), 30u);
}

struct ScrollCase {
  const char* name;
  bool scrollRegion;
};

void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

class RendererScrollTest : public RendererTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(RendererScrollTest, ScrollMovesRowsOneTo24Only) {
  if (!GetParam().scrollRegion) caps.scrollRegion.clear();
  for (int r = 1; r <= 24; ++r) put(r, 1, "row " + std::to_string(r) + " of the text area, with some words after it");
  put(25, 1, "ROW 25 NEVER SCROLLS");
  const std::string first = present();
  screen.moveCursor(24, 1);
  screen.printText("next one");
  screen.endLine();
  screen.printText("and two");
  screen.endLine();
  ASSERT_EQ(screen.scrollCount(), 2u);
  const std::string bytes = present();
  expectShowsGrid();
  EXPECT_EQ(term.asciiRow(25).substr(0, 20), "ROW 25 NEVER SCROLLS");
  if (GetParam().scrollRegion) {
    ASSERT_FALSE(term.movedFrom.empty());
    for (const auto& rect : term.movedFrom) EXPECT_LE(rect.end_row, 24) << "row 25 moved";
    EXPECT_LT(bytes.size(), 150u);
    std::cout << "[ bytes    ] two scrolls: " << bytes.size() << " (first picture " << first.size() << ")\n";
  }
  // Everything that follows is drawn on the scrolled copy.
  put(3, 1, "after");
  present();
  expectShowsGrid();
}

INSTANTIATE_TEST_SUITE_P(Scroll, RendererScrollTest,
                         ::testing::Values(ScrollCase{"region", true}, ScrollCase{"redraw", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CornerCase {
  const char* name;
  bool margins;     // smam and rmam
  bool insertMode;  // smir and rmir
  bool insertChar;  // ich1
  bool drawn;       // whether the corner can be drawn at all
};

void PrintTo(const CornerCase& c, std::ostream* out) { *out << c.name; }

class RendererCornerTest : public RendererTest, public ::testing::WithParamInterface<CornerCase> {};

// Writing the last cell of a terminal with automatic margins must not scroll it. (Writing
// that cell of the grid scrolls the grid's rows 1 to 24 in turn, so the grid scrolls too.)
TEST_P(RendererCornerTest, BottomRightCellDoesNotScroll) {
  const auto& p = GetParam();
  if (!p.margins) caps.marginsOn.clear(), caps.marginsOff.clear();
  if (!p.insertMode) caps.insertOn.clear(), caps.insertOff.clear();
  caps.insertChar = p.insertChar ? loadCaps("linux").insertChar : "";
  for (int r = 1; r <= Screen::kRows; ++r) {
    put(r, 1, std::string(80, static_cast<char>('A' + (r - 1) % 26)));
  }
  screen.moveCursor(1, 1);
  present();
  const int skipRow = p.drawn ? 0 : 25;
  const int skipColumn = p.drawn ? 0 : 80;
  expectShowsGrid(skipRow, skipColumn);
  EXPECT_EQ(term.pushedLines, 0);
  // Only moves within one row (the insertion), never a scroll.
  for (const auto& rect : term.movedFrom) EXPECT_EQ(rect.end_row - rect.start_row, 1);

  // A change next to the corner is drawn the same way.
  put(25, 79, "\xb0\xb1");
  screen.moveCursor(1, 1);
  present();
  expectShowsGrid(skipRow, skipColumn);

  // The terminal is left with automatic margins on and insert mode off: text written past
  // the last column wraps, and text written over a row replaces it.
  term.feed("\x1b[3;1H" + std::string(83, 'z'));
  EXPECT_EQ(term.asciiRow(4).substr(0, 3), "zzz");
  EXPECT_EQ(term.at(4, 4), expectedGlyph(screen.cell(4, 4).code));
}

INSTANTIATE_TEST_SUITE_P(Corner, RendererCornerTest,
                         ::testing::Values(CornerCase{"margins", true, true, false, true},
                                           CornerCase{"insertMode", false, true, false, true},
                                           CornerCase{"insertChar", false, false, true, true},
                                           CornerCase{"none", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, CursorMark) {
  present();
  EXPECT_FALSE(term.cursorVisible);
  screen.moveCursor(10, 5);
  screen.setCursorVisible(true, CursorForm::Underline);
  present();
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(term.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(term.cursorRow(), 10);
  EXPECT_EQ(term.cursorColumn(), 5);
  screen.setCursorVisible(true, CursorForm::HalfBlock);
  present();
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(term.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
  screen.setCursorVisible(false);
  present();
  EXPECT_FALSE(term.cursorVisible);
  screen.moveCursor(25, 80);
  screen.setCursorVisible(true, CursorForm::Underline);
  present();
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(term.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(term.cursorRow(), 25);
  EXPECT_EQ(term.cursorColumn(), 80);
}

// Without cursor shapes the block stands as the "very visible" (blinking) cursor.
TEST_F(RendererTest, CursorMarkWithoutShapes) {
  caps.cursorStyle.clear();
  screen.setCursorVisible(true, CursorForm::HalfBlock);
  present();
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_TRUE(term.cursorBlinks);
  screen.setCursorVisible(true, CursorForm::Underline);
  present();
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_FALSE(term.cursorBlinks);
}

TEST_F(RendererTest, HandBackRestoresTheCursorWhereItWasLeft) {
  drawMainScreen();
  screen.setCursorVisible(true, CursorForm::Underline);
  screen.moveCursor(12, 3);
  present();
  screen.setCursorVisible(false);
  present();
  ASSERT_FALSE(term.cursorVisible);
  renderer().handBack();
  collect();
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(term.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK) << "the terminal's own shape again";
  EXPECT_EQ(term.cursorRow(), 12);
  EXPECT_EQ(term.cursorColumn(), 3);
  expectShowsGrid();
}

TEST_F(RendererTest, InvalidatedTerminalIsDrawnAnew) {
  drawMainScreen();
  present();
  term.feed("\x1b[5;5Hscribbled\x1b[20;1H\x1b[K");
  renderer().invalidate();
  present();
  expectShowsGrid();
}

TEST_F(RendererTest, BellRingsAtOnce) {
  renderer().ringBell();
  collect();
  EXPECT_EQ(term.bells, 1);
}

}  // namespace

// Line editing under several terminal descriptions: each change is drawn right, in about as
// few bytes as the description allows.
struct EditTerminal {
  const char* name;
  const char* term;
  bool onlyInsertMode;  // ich and ich1 taken away, so insertions go through smir/rmir
  bool wrapsAtOnce;     // the terminal moves to the next row as soon as the last column is written
  int rows = Screen::kRows;  // the window, whose top-left corner the grid takes
  int columns = Screen::kColumns;
};

void PrintTo(const EditTerminal& t, std::ostream* out) { *out << t.name; }

// What a VT52 offers (single steps, an address, erase to the end of the row), in the ANSI
// forms the emulator reads, with automatic margins and without the late wrap.
TerminalCaps vt52Like() {
  TerminalCaps caps = loadCaps("vt52");
  caps.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  caps.clearScreen = "\x1b[H\x1b[J";
  caps.clearToEnd = "\x1b[K";
  caps.cursorLeft = "\x1b[D";
  caps.cursorRight = "\x1b[C";
  caps.cursorDown = "\x1b[B";
  caps.cursorUp = "\x1b[A";
  caps.autoMargins = true;
  return caps;
}

TerminalCaps editCaps(const EditTerminal& terminal) {
  TerminalCaps caps = std::string(terminal.term) == "vt52-like" ? vt52Like() : loadCaps(terminal.term);
  if (terminal.onlyInsertMode) caps.parmInsert.clear(), caps.insertChar.clear();
  return caps;
}

class RendererEditTest : public RendererTest, public ::testing::WithParamInterface<EditTerminal> {
 protected:
  RendererEditTest() {
    caps = editCaps(GetParam());
    term.resize(GetParam().rows, GetParam().columns);
    term.setWrapsAtOnce(GetParam().wrapsAtOnce);
  }
  bool canInsert() const { return !caps.parmInsert.empty() || !caps.insertChar.empty() || !caps.insertOn.empty(); }
  bool canDelete() const { return !caps.parmDelete.empty() || !caps.deleteChar.empty(); }
  // The fewest bytes that insert one cell, or delete one, on this terminal; 0 for none.
  std::size_t cheapest(std::initializer_list<std::string> ways) const {
    std::size_t best = 0;
    for (const std::string& way : ways) {
      if (!way.empty() && (best == 0 || way.size() < best)) best = way.size();
    }
    return best;
  }
  std::size_t insertCost() const {
    const std::string mode = caps.insertOn.empty() ? "" : caps.insertOn + caps.insertOff;
    return cheapest({caps.insertChar, TerminalCaps::withParameter(caps.parmInsert, 1), mode});
  }
  std::size_t deleteCost() const {
    return cheapest({caps.deleteChar, TerminalCaps::withParameter(caps.parmDelete, 1)});
  }

  // Presents, and checks the emulator shows the grid with the cursor where the grid has it,
  // and that the terminal scrolled only as the grid did.
  std::string presentChecked(const char* what) {
    const int pushed = term.pushedLines;
    const std::string bytes = present();
    SCOPED_TRACE(what);
    expectShowsGrid();
    if (shownOnce_) {
      EXPECT_EQ(static_cast<std::uint64_t>(term.pushedLines - pushed), screen.scrollCount() - scrollsShown_);
    }
    shownOnce_ = true;
    scrollsShown_ = screen.scrollCount();
    EXPECT_EQ(term.cursorRow(), screen.cursorRow());
    EXPECT_EQ(term.cursorColumn(), screen.cursorColumn());
    return bytes;
  }

 private:
  bool shownOnce_ = false;
  std::uint64_t scrollsShown_ = 0;
};

TEST_P(RendererEditTest, EditsOfOneLine) {
  const std::string tail = "klmnopqrst";  // ten characters after the cursor
  put(5, 1, "LINE 1: abcdefghij" + tail);
  screen.setCursorVisible(true);
  screen.moveCursor(5, 19);
  presentChecked("first picture");

  struct Step {
    const char* what;
    std::function<void()> edit;
    std::size_t most;  // bytes
  };
  // A deletion: one step left and the delete; an insertion: the insert and the glyph. Without
  // them the tail is written again (and its last cell erased).
  const std::size_t redrawMost = 1 + tail.size() + 1 + caps.clearToEnd.size();
  const Step steps[] = {
      {"cursor left", [&] { screen.moveCursor(5, 18); }, 1},
      {"cursor right", [&] { screen.moveCursor(5, 19); }, 1},
      {"cursor three right", [&] { screen.moveCursor(5, 22); }, 3},
      {"cursor home of the line", [&] { screen.moveCursor(5, 9); }, 5},
      {"cursor back", [&] { screen.moveCursor(5, 19); }, 5},
      {"backspace with ten after",
       [&] {
         put(5, 18, tail + " ");
         screen.moveCursor(5, 18);
       },
       canDelete() ? 1 + deleteCost() : redrawMost},
      {"character inserted with ten after",
       [&] {
         put(5, 18, "X" + tail);
         screen.moveCursor(5, 19);
       },
       canInsert() ? insertCost() + 1 : redrawMost},
      {"two rows down", [&] { screen.moveCursor(7, 1); }, 3},
      {"one row up", [&] { screen.moveCursor(6, 1); }, 3},
      {"a character appended at the end",
       [&] {
         put(5, 29, "u");
       },
       1 + 7},
  };
  for (const Step& step : steps) {
    step.edit();
    const std::string bytes = presentChecked(step.what);
    EXPECT_LE(bytes.size(), step.most) << step.what;
    std::cout << "[ bytes    ] " << GetParam().name << ", " << step.what << ": " << bytes.size() << '\n';
  }
}

// Typed text that runs past column 80 goes on at column 1 of the next row through the
// terminal's own automatic margin; and a character inserted near the start of a line that
// fills whole rows pushes one character on into the next row.
TEST_P(RendererEditTest, TextRunningOverRowEnds) {
  put(5, 1, "LINE 1: ");
  screen.setCursorVisible(true);
  presentChecked("first picture");
  std::size_t most = 0;
  std::string typed;
  for (int i = 0; i < 200; ++i) typed += static_cast<char>('a' + i % 26);
  for (char c : typed) {
    screen.echoChar(static_cast<std::uint8_t>(c));
    const std::string bytes = presentChecked("typing");
    if (screen.cursorColumn() == 1) {
      // After the last column the cursor is shown at the start of the next row by writing
      // that row's first glyph again and stepping back, or by an absolute move.
      const std::size_t back = std::min(caps.cursorLeft.size() + 1, caps.moveTo(screen.cursorRow() - 1, 0).size());
      EXPECT_LE(bytes.size(), 1 + back) << "at the end of row " << screen.cursorRow() - 1;
    } else {
      most = std::max(most, bytes.size());
    }
  }
  EXPECT_LE(most, 3u);

  // Insert "#" at row 5 column 20: rows 5 to 8 each move one cell right.
  const int at = 19;
  put(5, at + 1, "#" + typed.substr(static_cast<std::size_t>(at - 8)));
  screen.moveCursor(5, at + 2);
  const std::string inserted = presentChecked("insertion into a long line");
  if (canInsert()) {
    // In a window wider than the grid the glyphs pushed out of the full rows 5 and 6 land
    // after the grid, and are erased there: a move and an erase for each.
    const std::size_t outside =
        term.columns() > Screen::kColumns ? 2 * (caps.moveTo(5, Screen::kColumns).size() + caps.clearToEnd.size()) : 0;
    EXPECT_LE(inserted.size(), 50u + outside);
  }

  // And taken out again: each row moves back one cell.
  put(5, at + 1, typed.substr(static_cast<std::size_t>(at - 8)) + " ");
  screen.moveCursor(5, at + 1);
  const std::string deleted = presentChecked("deletion from a long line");
  if (canDelete()) {
    EXPECT_LE(deleted.size(), 50u);
  }
  std::cout << "[ bytes    ] " << GetParam().name << ": row ends " << most << ", insertion over four rows "
            << inserted.size() << ", deletion " << deleted.size() << '\n';
}

// On the last row a shift pushes text out at the last column, and text moved into the
// bottom-right cell is written there without scrolling the terminal.
TEST_P(RendererEditTest, ShiftsOnTheLastRow) {
  std::string row;
  for (int i = 0; i < 80; ++i) row += static_cast<char>('A' + i % 26);
  for (int r = 1; r <= Screen::kRows; ++r) put(r, 1, row);
  screen.moveCursor(25, 10);
  screen.setCursorVisible(true);
  presentChecked("first picture");
  put(25, 10, "*" + row.substr(9, 70));
  screen.moveCursor(25, 11);
  presentChecked("insertion");
  put(25, 10, row.substr(9, 71));
  screen.moveCursor(25, 10);
  presentChecked("deletion");
  put(25, 5, row.substr(5, 75) + "z");
  screen.moveCursor(25, 5);
  presentChecked("deletion with a new corner");
  put(25, 3, row.substr(3, 76) + " ");
  screen.moveCursor(25, 3);
  presentChecked("deletion that blanks the corner");
}

// At start the terminal is taken as a shell leaves it: one reset to plain characters with the
// first clearing, the cursor hidden or shaped only as the picture needs, nothing twice.
TEST_P(RendererEditTest, NoSetUpTheTerminalIsAlreadyIn) {
  renderer().takeOver();
  drawMainScreen();
  screen.setCursorVisible(true);
  const std::string first = present();
  expectShowsGrid();
  EXPECT_TRUE(term.cursorVisible);
  std::string plain;
  console::putCapability(plain, caps.plain);
  std::size_t plains = 0;
  for (std::size_t at = first.find(plain); at != std::string::npos; at = first.find(plain, at + 1)) ++plains;
  EXPECT_EQ(plains, 1u);
  if (!caps.hideCursor.empty()) {
    EXPECT_EQ(first.find(caps.hideCursor), std::string::npos);
  }
  if (!caps.normalCursor.empty()) {
    EXPECT_EQ(first.find(caps.normalCursor), std::string::npos);
  }
  const std::string region = caps.setScrollRegion(0, Screen::kRows - 1);
  if (!region.empty()) {
    EXPECT_EQ(first.find(region), std::string::npos);
  }

  screen.setCursorVisible(false);
  EXPECT_EQ(present(), caps.hideCursor);
  EXPECT_EQ(term.cursorVisible, caps.hideCursor.empty());
  EXPECT_EQ(present(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererEditTest,
                         ::testing::Values(EditTerminal{"xterm", "xterm-256color", false, false},
                                           EditTerminal{"xtermWrapsAtOnce", "xterm-256color", false, true},
                                           EditTerminal{"screen", "screen", false, false},
                                           EditTerminal{"linux", "linux", false, false},
                                           EditTerminal{"vt100", "vt100", false, false},
                                           EditTerminal{"insertMode", "xterm-256color", true, false},
                                           EditTerminal{"xterm200x60", "xterm-256color", false, false, 60, 200},
                                           EditTerminal{"screen132x43", "screen", false, false, 43, 132},
                                           EditTerminal{"linuxWrapsAtOnce100x30", "linux", false, true, 30, 100},
                                           EditTerminal{"insertMode81x25", "xterm-256color", true, false, 25, 81},
                                           EditTerminal{"vt100Taller80x43", "vt100", false, false, 43, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures whose rows run to the last column, under descriptions with automatic margins and
// no late wrap, on both kinds of terminal: one that waits at the last column (as xterm and
// tmux do, whatever the description says) and one that wraps at once. Each picture replaces
// the one before it as the program's screens do, so that every kind of move follows a glyph
// in the last column.
class RendererRowEndTest : public RendererTest, public ::testing::WithParamInterface<EditTerminal> {
 protected:
  RendererRowEndTest() {
    caps = editCaps(GetParam());
    term.resize(GetParam().rows, GetParam().columns);
    term.setWrapsAtOnce(GetParam().wrapsAtOnce);
  }
  void check(const char* what) {
    present();
    SCOPED_TRACE(what);
    expectShowsGrid();
    // The terminal scrolled only where the grid did, and only through a scroll region.
    EXPECT_EQ(static_cast<std::uint64_t>(term.pushedLines), caps.scrollRegion.empty() ? 0 : screen.scrollCount());
    if (screen.cursorVisible()) {
      EXPECT_EQ(term.cursorRow(), screen.cursorRow());
      EXPECT_EQ(term.cursorColumn(), screen.cursorColumn());
    }
  }
};

TEST_P(RendererRowEndTest, EveryPictureAfterTheLastColumnIsExact) {
  const std::string full(80, '=');
  // A main screen: a hint on row 2, the question on row 10.
  put(1, 1, "TAGWELL  (Make sure CAPS are on)");
  put(2, 1, "Commas and semi-colons are now accepted on input.");
  put(3, 1, "Select P to select type of print on labels.");
  put(10, 1, "(O)ld File, (N)ew File, (P)rinter Codes, or (E)xit :");
  screen.moveCursor(10, 53);
  screen.setCursorVisible(true);
  check("main screen");

  // A menu whose first row fills all 80 columns, then a blank row and shorter ones: every
  // move after row 1 starts past its last column.
  screen.clear();
  put(1, 1, full);
  put(3, 5, "1 = Reinitialize (option 5) between selections .");
  put(4, 5, "2 = Condensed");
  put(22, 30, "ENTER CHOICE #");
  screen.moveCursor(22, 44);
  check("a menu with a full first row");

  // Rows filled to the end one under the other, with changes in the rows after each.
  for (int r = 5; r <= 9; ++r) put(r, 1, std::string(80, static_cast<char>('a' + r)));
  put(6, 1, "x");
  put(8, 40, "y");
  screen.moveCursor(9, 1);
  check("full rows with changes after them");

  // Only the last cell of a row changes, then the cell below it, then the start of the row
  // below, then a cell further left on the row below.
  struct Change {
    const char* what;
    int row, column;
    std::string text;
    int cursorRow, cursorColumn;
  };
  const Change changes[] = {
      {"last cell, cursor below it", 5, 80, "#", 6, 80},
      {"last cell, cursor at the next row's start", 6, 80, "#", 7, 1},
      {"last cell, next row's start written", 7, 80, "#@", 8, 2},
      {"last cell, cursor left on the next row", 8, 80, "#", 9, 30},
      {"last cell, cursor above", 9, 80, "#", 3, 1},
      {"last cell, the row below erased", 4, 80, "#", 10, 53},
      {"the row after a full row blanked", 2, 1, std::string(80, ' '), 2, 1},
  };
  for (const Change& change : changes) {
    put(change.row, change.column, change.text);
    screen.moveCursor(change.cursorRow, change.cursorColumn);
    check(change.what);
  }
  // A row full of text whose next row has a cell nobody drew yet.
  renderer().invalidate();
  check("drawn anew");

  // Text typed past column 80 on the last but one row, into the last row.
  screen.clear();
  put(24, 1, "LINE 1: ");
  for (int i = 0; i < 80; ++i) screen.echoChar(static_cast<std::uint8_t>('A' + i % 26));
  check("typed into the last row");
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererRowEndTest,
                         ::testing::Values(EditTerminal{"ansi", "ansi", false, false},
                                           EditTerminal{"ansiWrapsAtOnce", "ansi", false, true},
                                           EditTerminal{"pcansi", "pcansi", false, false},
                                           EditTerminal{"pcansiWrapsAtOnce", "pcansi", false, true},
                                           EditTerminal{"cons25", "cons25", false, false},
                                           EditTerminal{"cons25WrapsAtOnce", "cons25", false, true},
                                           EditTerminal{"vt52Like", "vt52-like", false, false},
                                           EditTerminal{"vt52LikeWrapsAtOnce", "vt52-like", false, true},
                                           EditTerminal{"xterm", "xterm-256color", false, false},
                                           EditTerminal{"xtermWrapsAtOnce", "xterm-256color", false, true},
                                           EditTerminal{"xterm200x60", "xterm-256color", false, false, 60, 200},
                                           EditTerminal{"rxvt132x43", "rxvt", false, false, 43, 132},
                                           EditTerminal{"ansiWrapsAtOnce132x43", "ansi", false, true, 43, 132},
                                           EditTerminal{"cons25Wider81x25", "cons25", false, false, 25, 81},
                                           EditTerminal{"vt52LikeTaller80x26", "vt52-like", false, true, 26, 80}),
                         [](const auto& info) { return std::string(info.param.name); });
