#pragma once
// Printing the label: how many copies, then six printer lines for each, with the copy being
// printed shown on the prompt row.

namespace label {

struct Program;
enum class Place;

Place printQuestion(Program& program);

}  // namespace label
