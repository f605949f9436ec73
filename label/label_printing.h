#pragma once
// Printing the label: how many copies, then six printer lines for each, with the copy being
// printed shown on the prompt row.

#include "console/text.h"

namespace label {

struct Program;
enum class Place;

Place printQuestion(Program& program);

// The print job's title for a run of copies: the label's first line (or "label" when it is
// empty) and the number of labels the count prints.
console::Text printJobTitle(const console::Text& firstLine, float copies);

}  // namespace label
