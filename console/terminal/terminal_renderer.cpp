#include "console/terminal/terminal_renderer.h"

#include <unistd.h>

#include <cerrno>

#include "console/code_page.h"

namespace console {

namespace {

constexpr int kLastRow = Screen::kRows - 1;
constexpr int kLastColumn = Screen::kColumns - 1;
constexpr char kTooSmall[] = "The window must be at least 80 columns by 25 rows.";

// Codes 0 and 32 look the same: a blank cell.
std::uint8_t looks(std::uint8_t code) { return code == 0 ? ' ' : code; }

bool isBlank(std::uint8_t code) { return looks(code) == ' '; }

}  // namespace

TerminalRenderer::TerminalRenderer(const TerminalCaps& caps, int fd, bool utf8) : caps_(caps), fd_(fd), utf8_(utf8) {}

void TerminalRenderer::setWindow(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}

void TerminalRenderer::present(const Screen& screen) {
  if (!windowFits()) return;
  if (!known_) {
    clearAll();
    scrolls_ = screen.scrollCount();
  } else {
    scrollCopy(screen);
  }
  // Typing a key changes one row: the others are passed over without a look at their cells.
  std::array<bool, Screen::kRows> unchanged{};
  int changedRows = 0;
  for (int row = 0; row < Screen::kRows; ++row) {
    unchanged[row] = rowAsPresented(screen, row);
    if (!unchanged[row]) ++changedRows;
  }
  // Two changed rows can never make clearing cheaper (it needs more changed cells than two
  // rows hold), so the whole grid is only weighed when more changed.
  if (changedRows > 2 && clearingIsCheaper(screen)) {
    clearAll();
    unchanged.fill(false);
  }
  for (int row = 0; row < Screen::kRows; ++row) {
    if (unchanged[row]) continue;
    drawRow(screen, row);
    for (int column = 0; column < Screen::kColumns; ++column) presented_[row][column] = screen.cell(row + 1, column + 1).code;
    rowsPresented_[row] = true;
  }
  placeCursor(screen);
  flush();
}

bool TerminalRenderer::rowAsPresented(const Screen& screen, int row) const {
  if (!known_ || !rowsPresented_[row]) return false;
  for (int column = 0; column < Screen::kColumns; ++column) {
    if (screen.cell(row + 1, column + 1).code != presented_[row][column]) return false;
  }
  return true;
}

void TerminalRenderer::clearAll() {
  if (!known_) putCapability(out_, caps_.plain);
  putCapability(out_, caps_.clearScreen);
  for (auto& row : shown_) row.fill(Shown{' ', true});
  rowsPresented_.fill(false);
  known_ = true;
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

// The grid scrolled k times since the last present: let the terminal scroll rows 1 to 24 the
// same way (about a hundred bytes) rather than redraw them (about two thousand).
void TerminalRenderer::scrollCopy(const Screen& screen) {
  const std::uint64_t count = screen.scrollCount() - scrolls_;
  scrolls_ = screen.scrollCount();
  if (count == 0) return;
  rowsPresented_.fill(false);
  if (count >= Screen::kScrollRows) return;
  if (caps_.scrollRegion.empty() || caps_.scrollForward.empty()) return;
  const int k = static_cast<int>(count);
  putCapability(out_, caps_.setScrollRegion(0, Screen::kScrollRows - 1));
  putCapability(out_, caps_.moveTo(Screen::kScrollRows - 1, 0));
  for (int i = 0; i < k; ++i) putCapability(out_, caps_.scrollForward);
  putCapability(out_, caps_.setScrollRegion(0, rows_ - 1));
  // Setting the region may home the cursor.
  cursorRow_ = -1;
  cursorColumn_ = -1;
  for (int row = 0; row < Screen::kScrollRows; ++row) {
    const int from = row + k;
    if (from < Screen::kScrollRows) {
      shown_[row] = shown_[from];
    } else {
      shown_[row].fill(Shown{' ', true});
    }
  }
}

// After a clear of the grid (a new screen of the program) it is cheaper to clear the terminal
// and draw the few cells that are not blank than to blank every old cell one by one.
bool TerminalRenderer::clearingIsCheaper(const Screen& screen) const {
  int changed = 0;
  int nonBlank = 0;
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int column = 0; column < Screen::kColumns; ++column) {
      const std::uint8_t code = screen.cell(row + 1, column + 1).code;
      if (!isBlank(code)) ++nonBlank;
      if (!isShown(row, column, code)) ++changed;
    }
  }
  return changed > nonBlank + 2 * Screen::kColumns;
}

void TerminalRenderer::drawRow(const Screen& screen, int row) {
  int lastNonBlank = -1;
  for (int column = 0; column < Screen::kColumns; ++column) {
    if (!isBlank(screen.cell(row + 1, column + 1).code)) lastNonBlank = column;
  }
  int tailChanged = 0;
  for (int column = lastNonBlank + 1; column < Screen::kColumns; ++column) {
    if (!isShown(row, column, ' ')) ++tailChanged;
  }
  // Erasing to the end of the row costs a few bytes however many cells it blanks.
  const bool erase = !caps_.clearToEnd.empty() && tailChanged > static_cast<int>(caps_.clearToEnd.size());
  const int limit = erase ? lastNonBlank + 1 : Screen::kColumns;
  for (int column = 0; column < limit; ++column) {
    if (!isShown(row, column, screen.cell(row + 1, column + 1).code)) drawCell(screen, row, column);
  }
  if (erase) {
    moveTo(row, lastNonBlank + 1);
    putCapability(out_, caps_.clearToEnd);
    for (int column = lastNonBlank + 1; column < Screen::kColumns; ++column) shown_[row][column] = Shown{' ', true};
  }
}

void TerminalRenderer::drawCell(const Screen& screen, int row, int column) {
  if (row == kLastRow && column == kLastColumn && caps_.autoMargins) {
    drawCorner(screen);
    return;
  }
  const std::uint8_t code = screen.cell(row + 1, column + 1).code;
  moveTo(row, column);
  appendGlyph(out_, code);
  shown_[row][column] = Shown{looks(code), true};
  if (column < kLastColumn) {
    cursorColumn_ = column + 1;
  } else {
    // At the last column terminals differ: some wrap at once, some wait for the next glyph.
    cursorRow_ = -1;
    cursorColumn_ = -1;
  }
}

// The bottom-right cell: on a terminal with automatic margins writing it can wrap the cursor
// past the last row and scroll the whole terminal. Turn the margins off around it, or write its
// glyph one cell early and push it into place by inserting the glyph before it, as curses does.
void TerminalRenderer::drawCorner(const Screen& screen) {
  const std::uint8_t corner = screen.cell(Screen::kRows, Screen::kColumns).code;
  const std::uint8_t before = screen.cell(Screen::kRows, Screen::kColumns - 1).code;
  const bool canInsert = (!caps_.insertOn.empty() && !caps_.insertOff.empty()) || !caps_.insertChar.empty();
  if (!caps_.marginsOff.empty() && !caps_.marginsOn.empty()) {
    moveTo(kLastRow, kLastColumn);
    putCapability(out_, caps_.marginsOff);
    appendGlyph(out_, corner);
    putCapability(out_, caps_.marginsOn);
  } else if (canInsert) {
    moveTo(kLastRow, kLastColumn - 1);
    appendGlyph(out_, corner);
    cursorColumn_ = -1;
    moveTo(kLastRow, kLastColumn - 1);
    if (!caps_.insertOn.empty() && !caps_.insertOff.empty()) {
      putCapability(out_, caps_.insertOn);
      appendGlyph(out_, before);
      putCapability(out_, caps_.insertOff);
    } else {
      putCapability(out_, caps_.insertChar);
      appendGlyph(out_, before);
    }
    shown_[kLastRow][kLastColumn - 1] = Shown{looks(before), true};
  }
  // With neither, the corner is left as it is: better one wrong cell than a scrolled screen.
  shown_[kLastRow][kLastColumn] = Shown{looks(corner), true};
  cursorRow_ = -1;
  cursorColumn_ = -1;
}

// Moves the terminal's cursor. A short way along the same row is to write again the glyphs
// that are already there; otherwise the absolute move.
void TerminalRenderer::moveTo(int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  const std::string move = caps_.moveTo(row, column);
  if (cursorRow_ == row && cursorColumn_ >= 0 && cursorColumn_ < column) {
    std::string gap;
    bool known = true;
    for (int c = cursorColumn_; c < column && known; ++c) {
      known = shown_[row][c].known;
      if (known) appendGlyph(gap, shown_[row][c].code);
    }
    if (known && gap.size() < move.size()) {
      out_ += gap;
      cursorColumn_ = column;
      return;
    }
  }
  putCapability(out_, move);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::placeCursor(const Screen& screen) {
  if (!screen.cursorVisible()) {
    if (mark_ != Mark::Hidden) putCapability(out_, caps_.hideCursor);
    mark_ = Mark::Hidden;
    return;
  }
  moveTo(screen.cursorRow() - 1, screen.cursorColumn() - 1);
  const bool block = screen.cursorForm() == CursorForm::HalfBlock;
  if (!caps_.cursorStyle.empty()) {
    // Steady block for insert mode, steady underline otherwise.
    const int style = block ? 2 : 4;
    if (style_ != style) putCapability(out_, caps_.setCursorStyle(style));
    style_ = style;
    if (mark_ != Mark::Normal) putCapability(out_, caps_.normalCursor);
    mark_ = Mark::Normal;
    return;
  }
  // Without shapes, the "very visible" form stands for the block where there is one.
  const Mark wanted = block && !caps_.visibleCursor.empty() ? Mark::VeryVisible : Mark::Normal;
  if (mark_ != wanted) putCapability(out_, wanted == Mark::VeryVisible ? caps_.visibleCursor : caps_.normalCursor);
  mark_ = wanted;
}

void TerminalRenderer::appendGlyph(std::string& out, std::uint8_t code) const {
  if (utf8_) {
    appendUtf8(out, toUnicode(code));
  } else {
    out += asciiStandIn(code);
  }
}

bool TerminalRenderer::isShown(int row, int column, std::uint8_t code) const {
  const Shown& cell = shown_[row][column];
  return known_ && cell.known && cell.code == looks(code);
}

void TerminalRenderer::showTooSmall() {
  known_ = false;
  putCapability(out_, caps_.plain);
  putCapability(out_, caps_.clearScreen);
  if (mark_ != Mark::Hidden) putCapability(out_, caps_.hideCursor);
  mark_ = Mark::Hidden;
  const std::string message(kTooSmall);
  out_ += message.substr(0, static_cast<std::size_t>(std::max(0, columns_ - 1)));
  cursorRow_ = -1;
  cursorColumn_ = -1;
  flush();
}

void TerminalRenderer::ringBell() {
  putCapability(out_, caps_.audibleBell);
  flush();
}

void TerminalRenderer::takeOver() {
  putCapability(out_, caps_.setScrollRegion(0, rows_ - 1));
  putCapability(out_, caps_.plain);
  putCapability(out_, caps_.hideCursor);
  mark_ = Mark::Hidden;
  style_ = -1;
  known_ = false;
  cursorRow_ = -1;
  cursorColumn_ = -1;
  flush();
}

void TerminalRenderer::handBack() {
  // In a window too small for the grid only the message is shown: the shell goes below it.
  const int row = windowFits() ? cursorRow_ : 1;
  const int column = windowFits() ? cursorColumn_ : 0;
  putCapability(out_, caps_.setScrollRegion(0, rows_ - 1));
  // Setting the region homes the cursor on some terminals; the shell's prompt belongs where
  // the program left it.
  if (row >= 0 && column >= 0) putCapability(out_, caps_.moveTo(row, column));
  putCapability(out_, caps_.plain);
  putCapability(out_, caps_.setCursorStyle(0));
  putCapability(out_, caps_.normalCursor);
  mark_ = Mark::Normal;
  style_ = -1;
  flush();
}

void TerminalRenderer::flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A terminal that is gone cannot be told anything; the program goes on regardless.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    bytesWritten_ += static_cast<std::uint64_t>(n);
  }
  out_.clear();
}

}  // namespace console
