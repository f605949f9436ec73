#pragma once
// Shows the screen grid on a terminal. It keeps a copy of what the terminal was last sent and
// sends only what differs: changed cells, a scroll of rows 1 to 24 through the terminal's own
// scroll region when the grid scrolled, and the cursor mark. Every cell goes out as a glyph
// (UTF-8 of its code page 437 character, or an ASCII stand-in), never as a control byte.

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
  // The cursor hidden and plain characters, as the program expects to find the terminal.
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

  void clearAll();
  void scrollCopy(const Screen& screen);
  bool clearingIsCheaper(const Screen& screen) const;
  void drawRow(const Screen& screen, int row);
  void drawCell(const Screen& screen, int row, int column);
  void drawCorner(const Screen& screen);
  void moveTo(int row, int column);
  void placeCursor(const Screen& screen);
  void appendGlyph(std::string& out, std::uint8_t code) const;
  bool isShown(int row, int column, std::uint8_t code) const;
  // Whether a row of the grid holds what it held at the last present, which the terminal
  // then showed: such a row needs no look at its cells.
  bool rowAsPresented(const Screen& screen, int row) const;

  const TerminalCaps& caps_;
  int fd_;
  bool utf8_;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;

  std::array<std::array<Shown, Screen::kColumns>, Screen::kRows> shown_{};
  bool known_ = false;  // whether shown_ reflects the terminal at all
  std::array<std::array<std::uint8_t, Screen::kColumns>, Screen::kRows> presented_{};
  std::array<bool, Screen::kRows> rowsPresented_{};
  std::uint64_t scrolls_ = 0;
  // The terminal's cursor, 0-based, when known.
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
  Mark mark_ = Mark::Unknown;
  int style_ = -1;  // the last Ss sent, -1 for none

  std::string out_;
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace console
