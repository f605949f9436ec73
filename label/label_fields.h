#pragma once
// The label's five fields in one table: the name each has in a CSV file, its other names, the
// record's member; and the check a text must pass to be stored in one. The label files'
// reading and writing, the program's screens, the commands' import and export, and their help
// text are all built from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text.h"
#include "label/label_record.h"

namespace label {

// The most bytes a field holds.
inline constexpr std::size_t kLongestField = 255;

// The bytes a field can never hold: each would end the line (CR, LF), the file's data (26) or
// the text (NUL) early, so the field would not read back as written.
inline constexpr std::string_view kBytesNoFieldHolds{"\r\n\x1a\0", 4};

struct LabelField {
  const char* name;     // as a CSV header and the export write it
  const char* aliases;  // other header names, separated by commas; empty for none
  console::Text LabelRecord::*member;
};

// In the order of the label file's lines and of the program's field numbers 1 to 5.
inline constexpr std::array<LabelField, 5> kLabelFields{{
    {"line1", "label line 1", &LabelRecord::line1},
    {"line2", "label line 2", &LabelRecord::line2},
    {"line3", "label line 3", &LabelRecord::line3},
    {"line4", "label line 4", &LabelRecord::line4},
    {"phone", "label phone", &LabelRecord::phone},
}};

// The fields that are printed: the address lines, the first ones of the table.
inline constexpr std::size_t kAddressLines = 4;

// Field k (1 to 5) of a label.
inline console::Text& field(LabelRecord& record, int k) {
  return record.*kLabelFields[static_cast<std::size_t>(k - 1)].member;
}

// The column of a CSV file that names the label file, and its other names.
inline constexpr const char* kFileColumn = "file";
inline constexpr const char* kFileColumnAliases = "filename";

// Why a text cannot be stored in a field: the first byte it can never hold, else its length.
enum class FieldFault : std::uint8_t { None, LineBreak, EndOfFile, NulByte, TooLong };

FieldFault fieldFault(const console::Text& text);

// The fault of `text` in words that follow "it " ("holds a line break"); empty for None.
std::string faultWords(FieldFault fault, const console::Text& text);

}  // namespace label
