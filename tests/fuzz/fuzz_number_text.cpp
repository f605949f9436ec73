// The list format of numbers against a reference: any single-precision value in the
// program's range must print as its seven-digit rounding, in the fixed form while it fits and
// the exponent form otherwise, with no trailing zeros.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/number_text.h"

namespace {

[[noreturn]] void fail(const char* what, float value, const std::string& text) {
  std::fprintf(stderr, "%s: %.9g printed as \"%s\"\n", what, static_cast<double>(value), text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, data, 4);
  float value;
  std::memcpy(&value, &bits, 4);
  // The program's numbers: finite, no negative zero, magnitude below 2^127 and 0 or at
  // least 2^-128.
  if (!std::isfinite(value) || std::fabs(value) >= std::ldexp(1.0f, 127)) return 0;
  if (value != 0 && std::fabs(value) < std::ldexp(1.0f, -128)) return 0;
  if (value == 0) value = 0;

  const std::string text = console::numberText(value);
  if (text.empty() || text[0] != (value < 0 ? '-' : ' ')) fail("sign position", value, text);
  if (value == 0) {
    if (text != " 0") fail("zero", value, text);
    return 0;
  }

  // Split into digits and the power of ten of the last one, as the text says.
  const std::string body = text.substr(1);
  const auto ePos = body.find('E');
  const std::string mantissa = body.substr(0, ePos);
  std::string digits;
  int pointAt = -1;
  for (char c : mantissa) {
    if (c == '.') {
      if (pointAt >= 0) fail("two points", value, text);
      pointAt = static_cast<int>(digits.size());
    } else if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      fail("stray character", value, text);
    }
  }
  const int exponent = ePos == std::string::npos ? 0 : std::atoi(body.c_str() + ePos + 1);
  if (ePos != std::string::npos && body.size() != ePos + 4) fail("exponent of two digits", value, text);
  const int fraction = pointAt < 0 ? 0 : static_cast<int>(digits.size()) - pointAt;
  // Leading zeros of a fixed-form fraction are not significant.
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) fail("no significant digit", value, text);
  const std::string significant = digits.substr(first);
  if (significant.size() > 7) fail("more than seven digits", value, text);
  if (pointAt >= 0 && digits.back() == '0') fail("trailing zero after the point", value, text);
  if (ePos != std::string::npos && significant.size() > 1 && significant.back() == '0') fail("trailing zero", value, text);
  if (pointAt > 0 && digits[0] == '0') fail("zero before the point", value, text);

  // Within half a unit of the seventh significant digit, or up to a twentieth more where the
  // rounding is decided on the eight-digit approximation (digits just below one half after
  // the seventh can round up).
  const double printed = std::strtod(body.c_str(), nullptr);
  const double magnitude = std::fabs(static_cast<double>(value));
  const int firstPower = static_cast<int>(std::floor(std::log10(magnitude)));
  const double unit = std::pow(10.0, firstPower - 6);
  if (std::fabs(printed - magnitude) > 0.5501 * unit) fail("not the seven-digit rounding", value, text);

  // The form: fixed while the last digit's power is at least -7 and the digits reach no
  // further than the seventh place before the point; otherwise the exponent form.
  const int n = static_cast<int>(significant.size());
  const int lastPower = ePos == std::string::npos ? -fraction : exponent - (n - 1);
  const bool fixed = lastPower >= -7 && n + lastPower <= 7;
  if (fixed != (ePos == std::string::npos)) fail("wrong form", value, text);
  return 0;
}
