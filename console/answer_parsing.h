#pragma once
// Taking an answer from a typed line: a text (quoted, or up to a comma), a number in any of
// the forms a question accepts, and the rounding of a number to a whole one.

#include <cstdint>
#include <optional>

#include "console/text.h"

namespace console {

// The answer taken from a line by parseText, or nothing when the line is refused.
std::optional<Text> parseText(const Text& line);

struct ParsedNumber {
  enum class Status { Ok, Refused, Overflow };
  Status status = Status::Ok;
  float value = 0.0f;
};
ParsedNumber parseNumber(const Text& line);

// Rounds halves away from zero; raises Overflow outside -32768 to 32767.
std::int16_t roundToInteger(float x);

}  // namespace console
