#include "console/error_numbers.h"

#include <iterator>

namespace console {

namespace {

#define TAGWELL_ERROR_ROW(number, name, text) ErrorRow{number, #name, text},
constexpr ErrorRow kRows[] = {TAGWELL_ERROR_TABLE(TAGWELL_ERROR_ROW)};
#undef TAGWELL_ERROR_ROW

// Each number once, in rising order.
constexpr bool risingNumbers() {
  for (std::size_t i = 1; i < std::size(kRows); ++i) {
    // Equality fails too, so a number entered twice stops the build.
    if (kRows[i - 1].number >= kRows[i].number) return false;
  }
  return true;
}
static_assert(risingNumbers());

}  // namespace

std::span<const ErrorRow> errorTable() { return kRows; }

const char* errorText(std::uint16_t number) {
  for (const ErrorRow& row : kRows) {
    if (row.number == number) return row.text;
  }
  // Gaps in the numbering, such as 8 or 10, end here.
  return "Unprintable error";
}

std::string errorMessage(std::uint16_t number) { return "error " + std::to_string(number) + " " + errorText(number); }

}  // namespace console
