#pragma once
// The label's five fields in one table: the name each has in a CSV file, its other names, the
// record's member, and the check a text must pass to be stored in it. The label files'
// writing, the commands' import and export, and their help text are all built from it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/text.h"
#include "label/label_record.h"

namespace label {

// A field holds at most what the line editor takes and a text file reads back as one line.
inline constexpr std::size_t kLongestField = console::EditedLine::kMaxLength;

// The bytes a field can never hold: each would end the line (CR, LF), the file's data (26) or
// the text (NUL) early, so the field would not read back as written.
inline constexpr std::string_view kBytesNoFieldHolds{"\r\n\x1a\0", 4};

struct LabelField {
  const char* name;     // as a CSV header and the export write it
  const char* aliases;  // other header names, separated by commas; empty for none
  console::Text LabelRecord::*member;
};

inline constexpr std::array<LabelField, 5> kLabelFields{{
    {"line1", "label line 1", &LabelRecord::line1},
    {"line2", "label line 2", &LabelRecord::line2},
    {"line3", "label line 3", &LabelRecord::line3},
    {"line4", "label line 4", &LabelRecord::line4},
    {"phone", "label phone", &LabelRecord::phone},
}};

// The column of a CSV file that names the label file, and its other names.
inline constexpr const char* kFileColumn = "file";
inline constexpr const char* kFileColumnAliases = "filename";

// Why a text cannot be stored in a field, in words that follow "it ", or nothing when it can.
std::optional<std::string> fieldProblem(const console::Text& text);

}  // namespace label
