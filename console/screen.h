#pragma once
// The 80 by 25 text screen: a grid of character cells and a cursor, written by the output
// rules of the program. The grid, not the terminal, is the truth: the terminal may have been
// resized or scribbled on, so the terminal back end only ever shows a copy of it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "console/break_control.h"
#include "console/clock.h"
#include "console/display.h"
#include "console/speaker.h"
#include "console/text.h"

namespace console {

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attr = 7;  // light grey on black
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorForm : std::uint8_t { Underline, HalfBlock };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; row 25 never does

  Screen(Clock& clock, Speaker& speaker);

  void setDisplay(Display* display) { display_ = display; }
  void setBreakControl(BreakControl* breaks) { breaks_ = breaks; }

  void start();
  void clear();
  void hideKeyLine();
  void moveCursor(int row, int column);  // raises Illegal function call outside the screen
  void printText(const Text& text);
  void printNumber(float value);
  void printInteger(std::int16_t value);
  void endLine();
  void putChar(std::uint8_t code);   // tab rule and cell rule
  void echoChar(std::uint8_t code);  // cell rule, code 7 drawn as its glyph
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  void setCursorVisible(bool visible, CursorForm form = CursorForm::Underline);
  void setOnScroll(std::function<void()> listener) { onScroll_ = std::move(listener); }
  void beep();
  // One tone on the loudspeaker, after any tone still sounding has ended. A pending Break is
  // taken first and ends the program instead. The bell and the warning sound are made of it.
  void playTone(int hertz, std::chrono::milliseconds length);
  Text dateText();
  void finish();

  // Bring the terminal's copy up to date now (before waits, pauses, tones, blocking I/O).
  void sync();

  // Read access for the terminal back end and for tests.
  const Cell& cell(int row, int column) const { return grid_[row - 1][column - 1]; }
  bool cursorVisible() const { return cursorVisible_; }
  CursorForm cursorForm() const { return cursorForm_; }
  // Counts every scroll of rows 1 to 24 since the start, so a renderer can scroll its copy.
  std::uint64_t scrollCount() const { return scrollCount_; }
  // A mark that changes whenever a cell of the row (1-based) may have been written, so a
  // renderer can pass over the rows it has shown without looking at their cells.
  std::uint64_t rowStamp(int row) const { return rowStamps_[row - 1]; }
  // The characters of a row as a text of 80 bytes.
  Text rowText(int row) const;

 private:
  using Row = std::array<Cell, kColumns>;

  void cellRule(std::uint8_t code);
  void writeGlyph(std::uint8_t code);
  void nextRow();
  void scrollUp();
  void fitItem(std::size_t length);
  void touched();
  void rowWritten(int row) { rowStamps_[row - 1] = ++stamps_; }
  void allRowsWritten(int lastRow);

  Clock& clock_;
  Speaker& speaker_;
  Display* display_ = nullptr;
  BreakControl* breaks_ = nullptr;
  std::array<Row, kRows> grid_{};
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  CursorForm cursorForm_ = CursorForm::Underline;
  bool keyLine_ = false;
  std::function<void()> onScroll_;
  std::uint64_t scrollCount_ = 0;
  std::array<std::uint64_t, kRows> rowStamps_{};
  std::uint64_t stamps_ = 0;
  Clock::TimePoint toneEnds_{};
  Clock::TimePoint lastPresent_{};
};

}  // namespace console
