#include "label/label_fields.h"

namespace label {

std::optional<std::string> fieldProblem(const console::Text& text) {
  const std::size_t at = text.find_first_of(kBytesNoFieldHolds);
  if (at != console::Text::npos) {
    switch (text[at]) {
      case '\r':
      case '\n':
        return "holds a line break";
      case '\x1a':
        return "holds the byte 26, which ends a label file";
      default:
        return "holds a NUL byte";
    }
  }
  if (text.size() > kLongestField) {
    return "is " + std::to_string(text.size()) + " bytes long; " + std::to_string(kLongestField) + " is the most";
  }
  return std::nullopt;
}

}  // namespace label
