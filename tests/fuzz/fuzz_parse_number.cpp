// Arbitrary lines through parseText and parseNumber.
//
// Checked: a number accepted lies in the single-precision range the program keeps and is
// never a negative zero; blanks count for nothing in a number, so spreading blanks between
// every character gives the same result; blanks before a text answer change nothing; a
// text answer is never longer than its line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/answer_parsing.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool sameNumber(const console::ParsedNumber& a, const console::ParsedNumber& b) {
  if (a.status != b.status) return false;
  if (a.status != console::ParsedNumber::Status::Ok) return true;
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A typed line holds at most 255 bytes; a little more costs nothing and finds edges.
  if (size > 400) return 0;
  const console::Text line(reinterpret_cast<const char*>(data), size);

  const auto answer = console::parseText(line);
  if (answer) check(answer->size() <= line.size());
  check(console::parseText(" \t\n" + line) == answer);

  const console::ParsedNumber number = console::parseNumber(line);
  if (number.status == console::ParsedNumber::Status::Ok) {
    const float v = number.value;
    check(std::isfinite(v) && std::fabs(v) < 0x1p127f);
    check(v == 0.0f ? !std::signbit(v) : std::fabs(v) >= 0x1p-128f);
  }
  console::Text spread;
  for (char c : line) {
    spread += c;
    spread += (c % 3 == 0) ? '\t' : ' ';
  }
  check(sameNumber(console::parseNumber(spread), number));
  return 0;
}
