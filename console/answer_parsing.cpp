#include "console/answer_parsing.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "console/run_error.h"

namespace console {

namespace {

// Spaces, and the codes 9 and 10, are passed over between the parts of an answer.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skipBlanks(const Text& text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// A number is read from the line with every blank taken out first: blanks count for nothing,
// wherever they stand, even between digits and inside the exponent.
class NumberReader {
 public:
  explicit NumberReader(const Text& line) {
    for (char c : line) {
      if (!isBlank(c)) chars_ += c;
    }
  }
  bool atEnd() const { return i_ >= chars_.size(); }
  char peek() const { return atEnd() ? '\0' : chars_[i_]; }
  bool take(char upper) {
    const char c = peek();
    if (c != upper && c != static_cast<char>(upper - 'A' + 'a')) return false;
    ++i_;
    return true;
  }
  bool takeAny(const char* set) {
    for (const char* s = set; *s != '\0'; ++s) {
      if (peek() == *s) {
        ++i_;
        return true;
      }
    }
    return false;
  }
  // The value of the next character as a digit of `base`, or -1.
  int digitValue(int base) const {
    const char c = peek();
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    return v < base ? v : -1;
  }
  void skip() { ++i_; }

 private:
  std::string chars_;
  std::size_t i_ = 0;
};

// Large enough that no real exponent reaches it, small enough that sums stay in range.
constexpr long long kExponentCap = 1'000'000'000'000LL;

// A number taken apart: its decimal digits, and the power of ten of the last one.
struct DecimalParts {
  bool negative = false;
  std::string digits;
  long long exponent = 0;  // the written exponent less the number of digits after the point
  bool overflow = false;
};

// "&H1F", "&O17", "&17": a 16-bit pattern read as a signed integer.
void readPattern(NumberReader& in, DecimalParts& parts) {
  in.skip();  // the ampersand
  int base = 8;
  if (in.take('H')) {
    base = 16;
  } else {
    in.take('O');
  }
  unsigned long pattern = 0;
  for (int d = in.digitValue(base); d >= 0; d = in.digitValue(base)) {
    in.skip();
    if (pattern <= 0xFFFF) pattern = pattern * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
  }
  if (pattern > 0xFFFF) parts.overflow = true;
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern & 0xFFFF));
  parts.negative = value < 0;
  parts.digits = std::to_string(std::abs(static_cast<int>(value)));
}

// An optional sign, then digits with at most one point; a second point ends the number.
void readMantissa(NumberReader& in, DecimalParts& parts) {
  if (in.takeAny("-")) {
    parts.negative = true;
  } else {
    in.takeAny("+");
  }
  bool afterPoint = false;
  for (;;) {
    const int d = in.digitValue(10);
    if (d >= 0) {
      in.skip();
      parts.digits += static_cast<char>('0' + d);
      if (afterPoint) --parts.exponent;
    } else if (!afterPoint && in.peek() == '.') {
      in.skip();
      afterPoint = true;
    } else {
      return;
    }
  }
}

// A type mark, which is ignored, or an exponent of E or D; a missing exponent counts as 0.
void readSuffix(NumberReader& in, DecimalParts& parts) {
  if (in.takeAny("%#!")) return;
  if (!in.take('E') && !in.take('D')) return;
  bool negative = false;
  if (in.takeAny("-")) {
    negative = true;
  } else {
    in.takeAny("+");
  }
  long long written = 0;
  for (int d = in.digitValue(10); d >= 0; d = in.digitValue(10)) {
    in.skip();
    if (written < kExponentCap) written = written * 10 + d;
  }
  parts.exponent += negative ? -written : written;
}

// Powers of two that bound the numbers the program keeps.
constexpr float kLargestExcluded = 0x1p127f;
constexpr float kSmallestKept = 0x1p-128f;

// digits times ten to the power exponent, rounded once to the nearest single (ties to
// even). strtof rounds the exact decimal value correctly; going through a double first
// would round twice and miss ties such as 16777217.000000001.
void convert(DecimalParts& parts, float& value) {
  if (parts.exponent > 38) {
    parts.overflow = true;  // even for a mantissa of 0: 0E39 overflows
    return;
  }
  const auto first = parts.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    value = 0.0f;
    return;
  }
  const std::string digits = parts.digits.substr(first);
  if (static_cast<long long>(digits.size()) + parts.exponent < -60) {
    value = 0.0f;  // far below the smallest number kept
    return;
  }
  const std::string canonical = digits + "e" + std::to_string(parts.exponent);
  const float magnitude = std::strtof(canonical.c_str(), nullptr);
  if (!(magnitude < kLargestExcluded)) {
    parts.overflow = true;
    return;
  }
  if (magnitude < kSmallestKept) {
    value = 0.0f;
    return;
  }
  value = parts.negative ? -magnitude : magnitude;
}

}  // namespace

std::optional<Text> parseText(const Text& line) {
  std::size_t i = skipBlanks(line, 0);
  Text answer;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == Text::npos) return line.substr(i + 1);  // unclosed: the rest, as it stands
    answer = line.substr(i + 1, close - i - 1);
    i = close + 1;
  } else {
    const std::size_t comma = line.find(',', i);
    const std::size_t end = comma == Text::npos ? line.size() : comma;
    answer = line.substr(i, end - i);
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    i = end;
  }
  if (skipBlanks(line, i) != line.size()) return std::nullopt;
  return answer;
}

ParsedNumber parseNumber(const Text& line) {
  NumberReader in(line);
  DecimalParts parts;
  if (in.peek() == '&') {
    readPattern(in, parts);
  } else {
    readMantissa(in, parts);
  }
  readSuffix(in, parts);
  float value = 0.0f;
  if (!parts.overflow) convert(parts, value);
  if (parts.overflow) return {ParsedNumber::Status::Overflow, 0.0f};
  if (!in.atEnd()) return {ParsedNumber::Status::Refused, 0.0f};
  return {ParsedNumber::Status::Ok, value};
}

std::int16_t roundToInteger(float x) {
  // std::round takes halves away from zero; the float converts to double exactly.
  const double r = std::round(static_cast<double>(x));
  if (!(r >= -32768.0 && r <= 32767.0)) raiseError(errors::kOverflow);
  return static_cast<std::int16_t>(r);
}

}  // namespace console
