#pragma once
// A real terminal emulator (libvterm) for the terminal back end's tests: it reads what the
// back end sent and keeps the screen a person would see, the cursor mark, and what the bytes
// did to the terminal (bells, scrolled rectangles, a changed title).

#include <vterm.h>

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

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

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
        self->title = value->string != nullptr ? value->string : "";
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
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
};

}  // namespace terminal_test
