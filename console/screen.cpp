/*
 * Keeps a text screen as a grid of character cells with a cursor, and turns text, numbers and
 * control codes into changes to it. Printed bytes pass through putChar and cellRule to writeGlyph,
 * which stores the cell and steps the cursor; nextRow scrolls when the cursor leaves the scrolling
 * rows. The display sees the grid only through sync, called directly or by touched at intervals.
 * Rows and columns count from 1, the grid's indexes from 0.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdio>

#include "console/number_text.h"
#include "console/run_error.h"

namespace console {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kAttribute = 7;
// The bell lasts four ticks of the 18.2 Hz system clock.
constexpr auto kBellLength = std::chrono::milliseconds(220);
constexpr int kBellHertz = 800;
// Output that runs on without a wait still reaches the terminal this often.
constexpr auto kRefreshInterval = std::chrono::milliseconds(16);

}  // namespace

Screen::Screen(Clock& clock, Speaker& speaker) : clock_(clock), speaker_(speaker) {}

void Screen::start() {
  for (auto& row : grid_) row.fill(Cell{});
  allRowsWritten(kRows);
  row_ = 1;
  column_ = 1;
  cursorVisible_ = false;
  cursorForm_ = CursorForm::Underline;
  keyLine_ = false;
  onScroll_ = nullptr;
  toneEnds_ = {};
  sync();
}

void Screen::clear() {
  for (auto& row : grid_) row.fill(Cell{});
  allRowsWritten(kRows);
  // Row 25 would be redrawn as the function-key line here; the key line is always off.
  row_ = 1;
  column_ = 1;
  touched();
}

void Screen::hideKeyLine() {
  // Guarded, so that with the key line already off the last row keeps its text.
  if (keyLine_) {
    grid_[kRows - 1].fill(Cell{});
    rowWritten(kRows);
  }
  keyLine_ = false;
}

void Screen::moveCursor(int row, int column) {
  const int lastRow = keyLine_ ? kScrollRows : kRows;
  if (row < 1 || row > lastRow || column < 1 || column > kColumns) raiseError(errors::kIllegalFunctionCall);
  row_ = row;
  column_ = column;
}

// An item too long for the rest of the row starts a new one, except at column 1, where it simply
// wraps. At column kColumns - 9 there is room for 10 bytes.
void Screen::fitItem(std::size_t length) {
  const auto room = static_cast<std::size_t>(kColumns - (column_ - 1));
  if (column_ > 1 && length > room) nextRow();
}

void Screen::printText(const Text& text) {
  fitItem(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) putChar(codeAt(text, i));
  touched();
}

void Screen::printNumber(float value) {
  const Text t = numberText(value);
  // The trailing blank counts in the fit too.
  fitItem(t.size() + 1);
  for (std::size_t i = 0; i < t.size(); ++i) putChar(codeAt(t, i));
  putChar(kBlank);
  touched();
}

void Screen::printInteger(std::int16_t value) {
  const Text t = numberText(value);
  fitItem(t.size() + 1);
  for (std::size_t i = 0; i < t.size(); ++i) putChar(codeAt(t, i));
  putChar(kBlank);
  touched();
}

void Screen::endLine() {
  nextRow();
  touched();
}

void Screen::putChar(std::uint8_t code) {
  if (code != 9) {
    cellRule(code);
    return;
  }
  // Tab: spaces up to the next column of the form 8k+1 (a wrap to column 1 also stops it).
  do {
    // At least one blank is written: from column 9 the tab runs to column 17.
    cellRule(kBlank);
  } while ((column_ - 1) % 8 != 0);
}

void Screen::echoChar(std::uint8_t code) {
  // Code 7 is drawn as a glyph here instead of sounding the bell.
  if (code == 7) {
    writeGlyph(code);
    return;
  }
  cellRule(code);
}

void Screen::cellRule(std::uint8_t code) {
  switch (code) {
    case 7:
      beep();
      return;
    case 10:
    case 13:
      nextRow();
      return;
    case 12:
      clear();
      return;
    case 28:
      if (column_ < kColumns) {
        ++column_;
      } else {
        nextRow();
      }
      return;
    case 29:
      // At row 1, column 1 the cursor stays where it is.
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = kColumns;
      }
      return;
    default:
      writeGlyph(code);
  }
}

void Screen::writeGlyph(std::uint8_t code) {
  grid_[row_ - 1][column_ - 1] = Cell{code, kAttribute};
  rowWritten(row_);
  if (column_ < kColumns) {
    ++column_;
  } else {
    nextRow();
  }
}

void Screen::nextRow() {
  column_ = 1;
  if (row_ <= kScrollRows - 1) {
    ++row_;
    return;
  }
  // Only rows 1 to kScrollRows move; a row below them keeps its text.
  scrollUp();
  row_ = kScrollRows;
  if (onScroll_) onScroll_();
}

void Screen::scrollUp() {
  // Copied from the top down, so that each row is read before it is overwritten.
  std::move(grid_.begin() + 1, grid_.begin() + kScrollRows, grid_.begin());
  grid_[kScrollRows - 1].fill(Cell{});
  allRowsWritten(kScrollRows);
  ++scrollCount_;
}

void Screen::allRowsWritten(int lastRow) {
  for (int row = 1; row <= lastRow; ++row) rowWritten(row);
}

void Screen::setCursorVisible(bool visible, CursorForm form) {
  cursorVisible_ = visible;
  cursorForm_ = form;
}

void Screen::beep() { playTone(kBellHertz, kBellLength); }

void Screen::playTone(int hertz, std::chrono::milliseconds length) {
  // Tones do not overlap: one still sounding is waited out, with the grid shown first so that the
  // screen is current meanwhile.
  if (clock_.now() < toneEnds_) {
    sync();
    clock_.sleepUntil(toneEnds_);
  }
  // Asked after the wait, so that a break made during it is acted on before the next tone.
  if (breaks_ != nullptr && breaks_->takeBreak()) breaks_->endByBreak();
  sync();
  speaker_.startTone(hertz, length);
  toneEnds_ = clock_.now() + length;
}

Text Screen::dateText() {
  const Date d = clock_.today();
  char buffer[16];
  // Month first: 7 March 2024 gives 03-07-2024.
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
  return Text(buffer);
}

void Screen::finish() {
  nextRow();
  if (clock_.now() < toneEnds_) speaker_.silence();
  toneEnds_ = {};
  cursorVisible_ = true;
  cursorForm_ = CursorForm::Underline;
  sync();
}

void Screen::sync() {
  if (display_ != nullptr) display_->present(*this);
  lastPresent_ = clock_.now();
}

void Screen::touched() {
  if (display_ == nullptr) return;
  // A change that comes too soon after the last showing stays in the grid until a later touched or
  // sync.
  if (clock_.now() - lastPresent_ >= kRefreshInterval) sync();
}

Text Screen::rowText(int row) const {
  Text text(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) text[c] = static_cast<char>(grid_[row - 1][c].code);
  return text;
}

}  // namespace console
