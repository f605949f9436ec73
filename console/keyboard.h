#pragma once
// Keyboard line input: every question of the program. The prompt is written at the cursor,
// one line of up to 255 characters is typed and edited in place, and a line that does not
// hold an answer of the expected form is refused with "?Redo from start" and asked again.

#include <cstdint>
#include <optional>

#include "console/display.h"
#include "console/key.h"
#include "console/screen.h"
#include "console/text.h"

namespace console {

// The answer taken from a line by parseText, or nothing when the line is refused.
std::optional<Text> parseText(const Text& line);

struct ParsedNumber {
  enum class Status { Ok, Refused, Overflow };
  Status status = Status::Ok;
  float value = 0.0f;
};
ParsedNumber parseNumber(const Text& line);

// Rounds halves away from zero; raises 6 outside -32768 to 32767.
std::int16_t roundToInteger(float x);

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
  Screen& screen_;
  KeySource& keys_;
  BreakControl& breaks_;
};

}  // namespace console
