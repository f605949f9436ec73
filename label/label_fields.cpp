#include "label/label_fields.h"

namespace label {

FieldFault fieldFault(const console::Text& text) {
  const std::size_t at = text.find_first_of(kBytesNoFieldHolds);
  if (at != console::Text::npos) {
    switch (text[at]) {
      case '\r':
      case '\n':
        return FieldFault::LineBreak;
      case '\x1a':
        return FieldFault::EndOfFile;
      default:
        return FieldFault::NulByte;
    }
  }
  return text.size() > kLongestField ? FieldFault::TooLong : FieldFault::None;
}

std::string faultWords(FieldFault fault, const console::Text& text) {
  switch (fault) {
    case FieldFault::None:
      return "";
    case FieldFault::LineBreak:
      return "holds a line break";
    case FieldFault::EndOfFile:
      return "holds the byte 26, which ends a label file";
    case FieldFault::NulByte:
      return "holds a NUL byte";
    case FieldFault::TooLong:
      return "is " + std::to_string(text.size()) + " bytes long; " + std::to_string(kLongestField) + " is the most";
  }
  return "";
}

}  // namespace label
