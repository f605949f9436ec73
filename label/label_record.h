#pragma once
// The label being worked on and its screen: typing its five fields at their places, showing
// it, and correcting one field at a time.

#include <array>

#include "console/text.h"

namespace label {

struct LabelRecord {
  console::Text line1;  // the four address lines are printed
  console::Text line2;
  console::Text line3;
  console::Text line4;
  console::Text phone;  // shown and stored, never printed
};

// Field k (1 to 5) of a label.
console::Text& field(LabelRecord& record, int k);

struct FieldPlace {
  const char* prompt;
  int row;
  int column;
};

// Each field's prompt and place, used both for typing it and for showing it.
inline constexpr std::array<FieldPlace, 5> kFieldPlaces{{
    {"LINE 1:", 5, 1},
    {"LINE 2:", 6, 1},
    {"LINE 3:", 7, 1},
    {"LINE 4:", 8, 1},
    {"5. PHONE #:", 5, 40},
}};

struct Program;
enum class Place;

void enterField(Program& program, int k);
Place newLabel(Program& program);
void showLabel(Program& program);
Place editQuestion(Program& program);

}  // namespace label
