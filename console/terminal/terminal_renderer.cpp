#include "console/terminal/terminal_renderer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "console/code_page.h"
#include "system/write_all.h"

namespace console {

namespace {

constexpr int kLastRow = Screen::kRows - 1;
constexpr int kLastColumn = Screen::kColumns - 1;
constexpr char kTooSmall[] = "The window must be at least 80 columns by 25 rows.";

// Codes 0 and 32 look the same: a blank cell.
std::uint8_t looks(std::uint8_t code) { return code == 0 ? ' ' : code; }

bool isBlank(std::uint8_t code) { return looks(code) == ' '; }

std::string expanded(const std::string& capability) {
  std::string out;
  putCapability(out, capability);
  return out;
}

std::string repeated(const std::string& unit, int times) {
  std::string out;
  out.reserve(unit.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// A one-parameter capability as it goes out.
std::string withCount(const std::string& format, int value) {
  return format.empty() ? std::string() : expanded(TerminalCaps::withParameter(format, value));
}

// Keeps `candidate` as the way when it is shorter than `limit` bytes; false when it is not.
bool keepIfShorter(std::string& way, std::size_t& limit, std::string candidate) {
  if (candidate.empty() || candidate.size() >= limit) return false;
  limit = candidate.size();
  way = std::move(candidate);
  return true;
}

}  // namespace

TerminalRenderer::TerminalRenderer(const TerminalCaps& caps, int fd, bool utf8) : caps_(caps), fd_(fd), utf8_(utf8) {
  fixed_.left = expanded(caps_.cursorLeft);
  fixed_.right = expanded(caps_.cursorRight);
  fixed_.down = expanded(caps_.cursorDown);
  fixed_.up = expanded(caps_.cursorUp);
  fixed_.carriageReturn = expanded(caps_.carriageReturn);
  // The insert mode is used only together, and only where the one leaves what the other set.
  if (!caps_.insertOn.empty() && !caps_.insertOff.empty()) {
    fixed_.insertOn = expanded(caps_.insertOn);
    fixed_.insertOff = expanded(caps_.insertOff);
  }
  fixed_.insertChar = expanded(caps_.insertChar);
  fixed_.deleteChar = expanded(caps_.deleteChar);
}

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
  // Typing a key changes one row: the others are passed over by their stamps alone.
  std::array<bool, Screen::kRows> unchanged{};
  int changedRows = 0;
  for (int row = 0; row < Screen::kRows; ++row) {
    unchanged[row] = known_ && rowsPresented_[row] && presentedStamps_[row] == screen.rowStamp(row + 1);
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
    presentedStamps_[row] = screen.rowStamp(row + 1);
    rowsPresented_[row] = true;
  }
  placeCursor(screen);
  flush();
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

// The cells of a row that the terminal does not show yet lie in [first, last]; false when
// there are none.
bool TerminalRenderer::changedSpan(int row, const RowCodes& want, int& first, int& last) const {
  first = 0;
  while (first < Screen::kColumns && isShown(row, first, want[first])) ++first;
  if (first == Screen::kColumns) return false;
  last = kLastColumn;
  while (isShown(row, last, want[last])) --last;
  return true;
}

// When the row's new text from `first` to `last` is its old text moved right (an insertion)
// or left (a deletion) by some cells, the smallest such move; 0 when there is none. Only a
// few cells are tried: the line editor moves text by one.
int TerminalRenderer::shiftThatFits(int row, const RowCodes& want, int first, int last, bool insert) const {
  constexpr int kMostTried = 4;
  const ShownRow& old = shown_[row];
  for (int by = 1; by <= std::min(kMostTried, last - first); ++by) {
    bool fits = true;
    for (int column = first; column + by <= last && fits; ++column) {
      const Shown& before = old[insert ? column : column + by];
      const std::uint8_t after = want[insert ? column + by : column];
      fits = before.known && before.code == after;
    }
    if (fits) return by;
  }
  return 0;
}

TerminalRenderer::RowDraft TerminalRenderer::takeDraft(int row, std::size_t from) {
  RowDraft draft{out_.substr(from), shown_[row], cursorRow_, cursorColumn_};
  out_.resize(from);
  return draft;
}

// The row is drawn cell by cell, and, where its text moved along, also by moving the old text
// on the terminal first; whichever takes fewer bytes goes out.
void TerminalRenderer::drawRow(const Screen& screen, int row) {
  RowCodes want;
  for (int column = 0; column < Screen::kColumns; ++column) want[column] = looks(screen.cell(row + 1, column + 1).code);
  int first = 0;
  int last = 0;
  if (!changedSpan(row, want, first, last)) return;
  const bool canInsert = !fixed_.insertOn.empty() || !fixed_.insertChar.empty() || !caps_.parmInsert.empty();
  const bool canDelete = !fixed_.deleteChar.empty() || !caps_.parmDelete.empty();
  const int inserted = canInsert ? shiftThatFits(row, want, first, last, true) : 0;
  const int deleted = canDelete ? shiftThatFits(row, want, first, last, false) : 0;
  if (inserted == 0 && deleted == 0) {
    drawCells(screen, row, want, first, last);
    return;
  }
  const std::size_t start = out_.size();
  const ShownRow before = shown_[row];
  const int cursorRow = cursorRow_;
  const int cursorColumn = cursorColumn_;
  drawCells(screen, row, want, first, last);
  RowDraft best = takeDraft(row, start);
  for (const int by : {inserted, -deleted}) {
    if (by == 0) continue;
    shown_[row] = before;
    cursorRow_ = cursorRow;
    cursorColumn_ = cursorColumn;
    shiftRow(row, want, first, by);
    int from = 0;
    int to = 0;
    if (changedSpan(row, want, from, to)) drawCells(screen, row, want, from, to);
    RowDraft shifted = takeDraft(row, start);
    if (shifted.bytes.size() < best.bytes.size()) best = std::move(shifted);
  }
  out_ += best.bytes;
  shown_[row] = best.shown;
  cursorRow_ = best.cursorRow;
  cursorColumn_ = best.cursorColumn;
}

// Inserting blanks or glyphs pushes the row's end out at the last column, and deleting pulls
// blanks in there; neither wraps nor scrolls, even on the last row. In a window wider than the
// grid the window's last column is further right: what an insertion pushes out of the grid
// lands in the window's columns after it, and is erased there again.
void TerminalRenderer::shiftRow(int row, const RowCodes& want, int column, int by) {
  ShownRow& cells = shown_[row];
  moveTo(row, column);
  if (by > 0) {
    bool spills = false;
    for (int c = Screen::kColumns - by; c < Screen::kColumns && !gridMeetsRightEdge(); ++c) {
      spills |= !cells[c].known || !isBlank(cells[c].code);
    }
    std::move_backward(cells.begin() + column, cells.end() - by, cells.end());
    const std::string chars = fixed_.insertChar.empty() ? std::string() : repeated(fixed_.insertChar, by);
    const std::string counted = withCount(caps_.parmInsert, by);
    const bool useMode = !fixed_.insertOn.empty() &&
                         (fixed_.insertOn.size() + fixed_.insertOff.size() <
                              std::min(chars.empty() ? SIZE_MAX : chars.size(), counted.empty() ? SIZE_MAX : counted.size()));
    if (useMode) {
      // The new glyphs go in as they are written.
      out_ += fixed_.insertOn;
      for (int c = column; c < column + by; ++c) {
        appendGlyph(out_, want[c]);
        cells[c] = Shown{want[c], true};
      }
      out_ += fixed_.insertOff;
      cursorColumn_ = column + by;
    } else {
      out_ += !chars.empty() && (counted.empty() || chars.size() <= counted.size()) ? chars : counted;
      for (int c = column; c < column + by; ++c) cells[c] = Shown{' ', true};
    }
    if (spills) eraseOutsideGrid(row, by);
  } else {
    const int count = -by;
    std::move(cells.begin() + column + count, cells.end(), cells.begin() + column);
    for (int c = Screen::kColumns - count; c < Screen::kColumns; ++c) cells[c] = Shown{' ', true};
    const std::string chars = fixed_.deleteChar.empty() ? std::string() : repeated(fixed_.deleteChar, count);
    const std::string counted = withCount(caps_.parmDelete, count);
    out_ += !chars.empty() && (counted.empty() || chars.size() <= counted.size()) ? chars : counted;
  }
}

// Blanks the window's first `count` columns after the grid on `row`.
void TerminalRenderer::eraseOutsideGrid(int row, int count) {
  moveTo(row, Screen::kColumns);
  if (!caps_.clearToEnd.empty()) {
    putCapability(out_, caps_.clearToEnd);
    return;
  }
  // Blanks written up to the window's last column may leave the cursor anywhere.
  const int blanks = std::min(count, columns_ - Screen::kColumns);
  out_.append(static_cast<std::size_t>(blanks), ' ');
  cursorRow_ = -1;
  cursorColumn_ = -1;
}

void TerminalRenderer::drawCells(const Screen& screen, int row, const RowCodes& want, int first, int last) {
  int lastNonBlank = kLastColumn;
  while (lastNonBlank >= 0 && isBlank(want[lastNonBlank])) --lastNonBlank;
  // Cells outside [first, last] are shown already, so only those inside can count.
  int tailChanged = 0;
  for (int column = std::max(lastNonBlank + 1, first); column <= last; ++column) {
    if (!isShown(row, column, ' ')) ++tailChanged;
  }
  // Erasing to the end of the row costs a few bytes however many cells it blanks.
  const bool erase = !caps_.clearToEnd.empty() && tailChanged > static_cast<int>(caps_.clearToEnd.size());
  const int limit = erase ? std::min(last, lastNonBlank) : last;
  for (int column = first; column <= limit; ++column) {
    if (!isShown(row, column, want[column])) drawCell(screen, row, column, want[column]);
  }
  if (erase) {
    moveTo(row, lastNonBlank + 1);
    putCapability(out_, caps_.clearToEnd);
    for (int column = lastNonBlank + 1; column < Screen::kColumns; ++column) shown_[row][column] = Shown{' ', true};
  }
}

void TerminalRenderer::drawCell(const Screen& screen, int row, int column, std::uint8_t code) {
  if (row == kLastRow && column == kLastColumn && caps_.autoMargins && gridMeetsCorner()) {
    drawCorner(screen);
    return;
  }
  moveTo(row, column, true);
  appendGlyph(out_, code);
  shown_[row][column] = Shown{code, true};
  cursorRow_ = row;
  if (column < kLastColumn || !gridMeetsRightEdge()) {
    // The window's margin is further right: the cursor stands after the glyph.
    cursorColumn_ = column + 1;
  } else if (caps_.autoMargins) {
    // Terminals differ here whatever their description says (xenl or not): the cursor now
    // stands at the start of the next row, or still on the last column with the wrap
    // pending. Only a further glyph lands in the same place on both, the start of the next
    // row; anything else needs an absolute move first.
    cursorColumn_ = kPastEnd;
  } else {
    // Without automatic margins terminals differ in where the cursor stays.
    cursorRow_ = -1;
    cursorColumn_ = -1;
  }
}

// The bottom-right cell: on a terminal with automatic margins writing it can wrap the cursor
// past the last row and scroll the whole terminal. Turn the margins off around it, or write its
// glyph one cell early and push it into place by inserting the glyph before it.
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

// Moves the terminal's cursor the shortest way the terminal has: the absolute address, or
// from where the cursor is by the single steps, the counted steps, the row and column
// addresses, a carriage return, or writing again the glyphs that are already there.
void TerminalRenderer::moveTo(int row, int column, bool forGlyph) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  int fromRow = cursorRow_;
  int fromColumn = cursorColumn_;
  // Past the last column of a window as wide as the grid no move is safe, not even a carriage
  // return (it goes to the start of this row on a terminal that waits, of the next on one
  // that has wrapped); only a glyph is. So a glyph meant for the start of the next row goes
  // out as it is, and any other place is reached by an absolute move, or by writing again the
  // glyph the next row starts with and moving on from just after it.
  std::string way;
  if (fromColumn == kPastEnd && gridMeetsRightEdge()) {
    const int next = fromRow + 1;
    if (forGlyph && row == next && column == 0) return;
    if (next < Screen::kRows && shown_[next][0].known) {
      appendGlyph(way, shown_[next][0].code);
      fromRow = next;
      fromColumn = 1;
    } else {
      fromRow = -1;
      fromColumn = -1;
    }
  }
  std::string best = expanded(caps_.moveTo(row, column));
  std::size_t limit = best.size();
  if (fromRow >= 0 && fromColumn >= 0) {
    const std::string start = way;
    if (verticalMove(way, fromRow, row, limit) && horizontalMove(way, row, fromColumn, column, limit)) {
      keepIfShorter(best, limit, std::move(way));
    }
    if (column < fromColumn && !fixed_.carriageReturn.empty()) {
      way = start + fixed_.carriageReturn;
      if (verticalMove(way, fromRow, row, limit) && horizontalMove(way, row, 0, column, limit)) {
        keepIfShorter(best, limit, std::move(way));
      }
    }
  }
  out_ += best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

// Appends to `way` the shortest move from one row to another in the same column; false when
// there is none, or none that keeps `way` shorter than `limit`.
bool TerminalRenderer::verticalMove(std::string& way, int from, int to, std::size_t limit) const {
  if (from == to) return way.size() < limit;
  const int steps = std::abs(to - from);
  const std::string& single = to > from ? fixed_.down : fixed_.up;
  std::string step;
  std::size_t room = limit - std::min(limit, way.size());
  if (!single.empty() && single.size() * static_cast<std::size_t>(steps) < room) {
    keepIfShorter(step, room, repeated(single, steps));
  }
  // The counted forms take at least four bytes: not worth making for one or two short steps.
  if (room > 3) {
    keepIfShorter(step, room, withCount(to > from ? caps_.parmDown : caps_.parmUp, steps));
    keepIfShorter(step, room, withCount(caps_.rowAddress, to));
  }
  if (step.empty()) return false;
  way += step;
  return true;
}

// The same for a move along `row` from one column to another.
bool TerminalRenderer::horizontalMove(std::string& way, int row, int from, int to, std::size_t limit) const {
  if (from == to) return way.size() < limit;
  const int steps = std::abs(to - from);
  std::string step;
  std::size_t room = limit - std::min(limit, way.size());
  if (to > from) {
    std::string again;
    int c = from;
    for (; c < to && shown_[row][c].known && again.size() < room; ++c) appendGlyph(again, shown_[row][c].code);
    if (c == to) keepIfShorter(step, room, std::move(again));
  }
  const std::string& single = to > from ? fixed_.right : fixed_.left;
  if (!single.empty() && single.size() * static_cast<std::size_t>(steps) < room) {
    keepIfShorter(step, room, repeated(single, steps));
  }
  if (room > 3) {
    keepIfShorter(step, room, withCount(to > from ? caps_.parmRight : caps_.parmLeft, steps));
    keepIfShorter(step, room, withCount(caps_.columnAddress, to));
  }
  if (step.empty()) return false;
  way += step;
  return true;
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

// Nothing goes out yet. Plain characters come with the clearing that starts the first
// picture, and the cursor is taken as shown, the way a shell leaves it and the way the
// program hands it back: the first picture hides it, or shapes it, only when it needs to.
void TerminalRenderer::takeOver() {
  mark_ = Mark::Normal;
  style_ = -1;
  known_ = false;
  cursorRow_ = -1;
  cursorColumn_ = -1;
}

void TerminalRenderer::handBack() {
  // In a window too small for the grid only the message is shown: the shell goes below it.
  const int row = windowFits() ? cursorRow_ : 1;
  const int column = windowFits() ? std::min(cursorColumn_, kLastColumn) : 0;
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
  // A terminal that is gone cannot be told anything; the program goes on regardless.
  bytesWritten_ += host::writeAll(fd_, out_.data(), out_.size()).count;
  out_.clear();
}

}  // namespace console
