#pragma once
// A real terminal emulator (libvterm) for the terminal back end's tests: it reads what the
// back end sent and keeps the screen a person would see, the cursor mark, and what the bytes
// did to the terminal (bells, scrolled rectangles, a changed title).

#include <vterm.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace terminal_test {

class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(int rows = 25, int columns = 80) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &EmulatedTerminal::onTermProp;
    callbacks_.bell = &EmulatedTerminal::onBell;
    callbacks_.moverect = &EmulatedTerminal::onMoveRect;
    callbacks_.sb_pushline = &EmulatedTerminal::onPushLine;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~EmulatedTerminal() { vterm_free(vt_); }
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  // A window of another size, as the user makes it before anything is shown.
  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // libvterm wraps late, as xterm and tmux do: after a glyph in the last column the cursor
  // stays there until the next glyph. A terminal that wraps at once (the other kind that
  // says `am`) is played by moving the cursor to the start of the next row right after such
  // a glyph, as that terminal would have; at the bottom row that scrolls, as it would.
  void setWrapsAtOnce(bool atOnce) { wrapsAtOnce_ = atOnce; }

  void feed(std::string_view bytes) {
    if (!wrapsAtOnce_) {
      vterm_input_write(vt_, bytes.data(), bytes.size());
      return;
    }
    while (!bytes.empty()) {
      const std::size_t length = pieceLength(bytes);
      const std::string_view piece = bytes.substr(0, length);
      const bool glyph = static_cast<unsigned char>(piece[0]) >= 0x20 && piece[0] != '\x7f';
      if (piece == "\x1b[?7l") margins_ = false;
      if (piece == "\x1b[?7h") margins_ = true;
      const VTermPos before = cursor();
      vterm_input_write(vt_, piece.data(), piece.size());
      const VTermPos after = cursor();
      // Written into the last column, and not wrapped from it: the cursor waits there.
      if (glyph && margins_ && before.col == columns_ - 1 && after.col == before.col && after.row == before.row) {
        vterm_input_write(vt_, "\r\n", 2);
      }
      bytes.remove_prefix(length);
    }
  }

  // The character shown at row, column (1-based); a blank cell is a space.
  char32_t at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  std::u32string row(int row) const {
    std::u32string text;
    for (int c = 1; c <= columns_; ++c) text += at(row, c);
    return text;
  }
  // Row text for rows that hold only ASCII.
  std::string asciiRow(int row) const {
    std::string text;
    for (char32_t c : this->row(row)) text += c < 128 ? static_cast<char>(c) : '?';
    return text;
  }
  int cursorRow() const { return cursor().row + 1; }
  int cursorColumn() const { return cursor().col + 1; }

  bool cursorVisible = false;
  int cursorShows = 0;  // times the cursor was made visible, and hidden
  int cursorHides = 0;
  int cursorShape = 0;
  bool cursorBlinks = false;
  int bells = 0;
  int pushedLines = 0;  // lines that left the top of the screen
  std::vector<VTermRect> movedFrom;
  std::string title;

 private:
  // One control sequence, control byte or UTF-8 glyph at the start of `bytes`: the sequences
  // the renderer sends are ESC [ ... final byte, and ESC with one byte.
  static std::size_t pieceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) == 0x1b) {
      if (bytes.size() < 2) return 1;
      if (bytes[1] != '[') return 2;
      std::size_t i = 2;
      while (i < bytes.size() && (byte(i) < 0x40 || byte(i) > 0x7e)) ++i;
      return std::min(i + 1, bytes.size());
    }
    if (byte(0) < 0xc0) return 1;
    std::size_t i = 1;
    while (i < bytes.size() && (byte(i) & 0xc0) == 0x80) ++i;
    return i;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<EmulatedTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursorVisible = value->boolean != 0;
        ++(self->cursorVisible ? self->cursorShows : self->cursorHides);
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursorShape = value->number;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursorBlinks = value->boolean != 0;
        break;
      case VTERM_PROP_TITLE:
#if VTERM_VERSION_MAJOR > 0 || VTERM_VERSION_MINOR >= 2
        // From libvterm 0.2 on, a title comes in fragments, the first of them marked.
        if (value->string.initial) self->title.clear();
        if (value->string.str != nullptr) self->title.append(value->string.str, value->string.len);
#else
        self->title = value->string != nullptr ? value->string : "";
#endif
        break;
      default:
        break;
    }
    return 1;
  }
  static int onBell(void* user) {
    ++static_cast<EmulatedTerminal*>(user)->bells;
    return 1;
  }
  static int onMoveRect(VTermRect, VTermRect src, void* user) {
    static_cast<EmulatedTerminal*>(user)->movedFrom.push_back(src);
    return 1;
  }
  static int onPushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<EmulatedTerminal*>(user)->pushedLines;
    return 1;
  }

  int rows_;
  int columns_;
  bool wrapsAtOnce_ = false;
  bool margins_ = true;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
};

}  // namespace terminal_test
