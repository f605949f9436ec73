#pragma once
// Keyboard line input: every question of the program. The prompt is written at the cursor,
// one line of up to 255 characters is typed and edited in place, and a line that does not
// hold an answer of the expected form is refused with "?Redo from start" and asked again.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/break_control.h"
#include "console/key.h"
#include "console/screen.h"
#include "console/text.h"

namespace console {

// A cell of the screen, 1-based.
struct ScreenPos {
  int row = 1;
  int column = 1;
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

// The line being edited. Character i of `text` is shown i cells after `startPos` in reading
// order; `length` always equals text.size().
struct EditedLine {
  static constexpr std::size_t kMaxLength = 255;

  Text text;
  std::size_t length = 0;
  std::size_t cursorIndex = 0;  // 0 is before the first character, `length` after the last
  ScreenPos startPos;           // the cell of the first character
  ScreenPos endPos;             // the cell just after the last character
  bool insertMode = false;
};

class Keyboard {
 public:
  Keyboard(Screen& screen, KeySource& keys, BreakControl& breaks);

  Text inputLine(const Text& prompt);
  Text inputText(const Text& prompt);
  float inputNumber(const Text& prompt);
  void warningSound();

  // The keyboard as a file: the next key as a byte, not shown; keys without a character
  // code give 0. A Break pending, or Ctrl-C, ends the program as at a question.
  std::uint8_t readKeyByte();

 private:
  using Action = void (Keyboard::*)();

  // Asking a question: the prompt, the edited line, the line end.
  Text ask(const Text& prompt);
  void refuse();

  Text editLine();
  Key nextKey();
  Key waitForKey();
  static std::optional<std::uint8_t> codeOf(const Key& key);
  static Action actionFor(std::uint8_t code);

  // One operation per key of the editor.
  void backspace();
  void deleteChar();
  void left();
  void right();
  void toEnd();
  void eraseToEnd();
  void escape();
  void toggleInsert();
  void endProgram();  // Ctrl-C while editing: the program ends as after a Break
  void tab();
  void typeChar(std::uint8_t c);
  void insertChar(std::uint8_t c);
  void overwriteChar(std::uint8_t c);

  // Drawing helpers over the screen's cursor.
  ScreenPos cursor() const;
  void moveTo(ScreenPos pos);
  void drawFrom(std::size_t index);
  void blankCells(std::size_t count);
  void remember();
  void returnToRemembered();
  void onScroll();

  Screen& screen_;
  KeySource& keys_;
  BreakControl& breaks_;
  EditedLine line_;
  // The cursor place kept while characters are redrawn after it (insertion, Del, Ctrl-End).
  std::optional<ScreenPos> remembered_;
};

}  // namespace console
