#pragma once
// The label being worked on and its screen: typing its five fields at their places, showing
// it, and correcting one field at a time.

#include <array>

namespace label {

struct FieldPlace {
  const char* prompt;
  int row;
  int column;
};

// Each field's prompt and place, in the order of the table of fields, used both for typing it
// and for showing it.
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
