#pragma once
// Printing the label: how many copies, then each copy in the printed label's shape
// (label/printed_label.h), with the copy being printed shown on the prompt row.

namespace label {

struct Program;
enum class Place;

Place printQuestion(Program& program);

}  // namespace label
