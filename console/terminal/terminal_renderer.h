#pragma once
// Shows the screen grid on a terminal. It keeps a copy of what the terminal was last sent and
// sends only what differs: changed cells, a scroll of rows 1 to 24 through the terminal's own
// scroll region when the grid scrolled, and the cursor mark. Each change is said in the
// fewest bytes the terminal's description allows: the shortest cursor motion, characters
// inserted or deleted where a row's text moved along, the terminal's own wrap at the end of
// a row. Every cell goes out as a glyph (UTF-8 of its code page 437 character, or an ASCII
// stand-in), never as a control byte.

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "console/terminal/terminal_caps.h"

namespace console {

class TerminalRenderer {
 public:
  // Output goes to `fd`, one write per flush.
  TerminalRenderer(const TerminalCaps& caps, int fd, bool utf8);

  // The grid takes the window's top-left corner; the rest of a larger window stays blank.
  void setWindow(int rows, int columns);
  bool windowFits() const { return rows_ >= Screen::kRows && columns_ >= Screen::kColumns; }

  // Brings the terminal up to date with the grid and writes it out.
  void present(const Screen& screen);
  // The terminal's contents are unknown (a resize, a stop): the next present clears and
  // draws everything.
  void invalidate() {
    known_ = false;
    rowsPresented_.fill(false);
  }
  // In place of the grid, while the window is too small for it.
  void showTooSmall();

  void ringBell();
  // Takes the terminal as a shell hands it over (cursor shown, its place and contents
  // unknown); the first present clears it and sets plain characters.
  void takeOver();
  // Scroll region, character attributes, cursor shape and cursor mark back to the defaults.
  void handBack();

  void flush();
  std::uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  enum class Mark : std::uint8_t { Unknown, Hidden, Normal, VeryVisible };
  struct Shown {
    std::uint8_t code = ' ';
    bool known = false;
  };
  using RowCodes = std::array<std::uint8_t, Screen::kColumns>;
  using ShownRow = std::array<Shown, Screen::kColumns>;
  // One way of bringing a row up to date, kept while another is tried.
  struct RowDraft {
    std::string bytes;
    ShownRow shown;
    int cursorRow;
    int cursorColumn;
  };
  // The capabilities without parameters as they go out (padding expanded), for their cost.
  struct Fixed {
    std::string left, right, down, up, carriageReturn;
    std::string insertOn, insertOff, insertChar, deleteChar;
  };

  void clearAll();
  void scrollCopy(const Screen& screen);
  bool clearingIsCheaper(const Screen& screen) const;
  void drawRow(const Screen& screen, int row);
  // Draws the cells of [first, last] that the terminal does not show yet.
  void drawCells(const Screen& screen, int row, const RowCodes& want, int first, int last);
  // Shifts the terminal's row `by` cells at `column`: right by inserting, left by deleting.
  void shiftRow(int row, const RowCodes& want, int column, int by);
  void eraseOutsideGrid(int row, int count);
  bool changedSpan(int row, const RowCodes& want, int& first, int& last) const;
  int shiftThatFits(int row, const RowCodes& want, int first, int last, bool insert) const;
  RowDraft takeDraft(int row, std::size_t from);
  void drawCell(const Screen& screen, int row, int column, std::uint8_t code);
  void drawCorner(const Screen& screen);
  // `forGlyph`: what follows is a glyph, which after the last column goes to the start of the
  // next row by itself.
  void moveTo(int row, int column, bool forGlyph = false);
  bool verticalMove(std::string& way, int from, int to, std::size_t limit) const;
  bool horizontalMove(std::string& way, int row, int from, int to, std::size_t limit) const;
  void placeCursor(const Screen& screen);
  void appendGlyph(std::string& out, std::uint8_t code) const;
  bool isShown(int row, int column, std::uint8_t code) const;
  // Whether the grid's last column is the window's: only then does a glyph written there
  // meet the terminal's margin (and, in the last row, its bottom-right corner).
  bool gridMeetsRightEdge() const { return columns_ == Screen::kColumns; }
  bool gridMeetsCorner() const { return gridMeetsRightEdge() && rows_ == Screen::kRows; }

  const TerminalCaps& caps_;
  int fd_;
  bool utf8_;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;

  Fixed fixed_;
  std::array<ShownRow, Screen::kRows> shown_{};
  bool known_ = false;  // whether shown_ reflects the terminal at all
  // Each row's stamp from the screen when it was last drawn: a row whose stamp is the same
  // holds what the terminal shows, and needs no look at its cells.
  std::array<std::uint64_t, Screen::kRows> presentedStamps_{};
  std::array<bool, Screen::kRows> rowsPresented_{};
  std::uint64_t scrolls_ = 0;
  // The terminal's cursor, 0-based, when known (-1 when not). After a glyph in the last
  // column its column is kPastEnd: in a window as wide as the grid the cursor is then known
  // only to the next glyph, which goes to the start of the next row; in a wider window it
  // simply stands in the window's column after the grid.
  static constexpr int kPastEnd = Screen::kColumns;
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
  Mark mark_ = Mark::Unknown;
  int style_ = -1;  // the last Ss sent, -1 for none

  std::string out_;
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace console
