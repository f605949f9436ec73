#pragma once
// A text of an address list (UTF-8) as a label field holds it, in the PC character set: a TAB
// becomes blanks to the next multiple of 8, as the line editor types it; any other control
// character refuses the text (except in the label's own columns, which hold the label's codes
// as they are); a character the set lacks is written in its closest form (Ł as L, ’ as ', € as
// EUR, through iconv), or refuses the text where it is not to be (--strict) or has none.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text.h"

namespace bulk {

enum class TextProblem : std::uint8_t { None, NotUtf8, LineBreak, ControlCharacter, OutsideCodePage, NoCloseForm };

struct LabelText {
  console::Text text;
  bool transliterated = false;  // a character was replaced by its closest form
  TextProblem problem = TextProblem::None;
  std::string why;  // the problem in words that follow "it ", naming the character
};

// `labelField`: the text is a label field as `tagwell export` wrote it, taken byte for byte
// (its control codes are characters of the PC set; the field's check refuses what a label file
// cannot hold); otherwise it is a text of an address list.
LabelText labelText(std::string_view utf8, bool transliterate, bool labelField = false);

// The closest form of one character in ASCII, or empty when there is none.
std::string closestForm(char32_t character);

}  // namespace bulk
