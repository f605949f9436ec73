/*
 * Turns a float or a 16-bit integer into text led by a blank or a minus sign; floats are rounded
 * to seven digits, stripped of trailing zeros, then written plainly or with an exponent.
 */
#include "console/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace console {

Text numberText(float value) {
  if (value == 0.0f) return " 0";
  Text out = value < 0 ? "-" : " ";
  // Eight significant digits of the exact value, then seven by the eighth: halves go up.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7e", std::fabs(static_cast<double>(value)));
  std::string digits;
  digits += buffer[0];
  digits.append(buffer + 2, 7);
  // The signed exponent starts at offset 10, after one digit, the point, seven digits and the 'e'.
  int firstPower = std::atoi(buffer + 10);
  const bool roundUp = digits[7] >= '5';
  digits.resize(7);
  if (roundUp) {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits = "1000000";
      ++firstPower;
    } else {
      ++digits[i];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int e = firstPower - (n - 1);  // the power of ten of the last digit
  // At most seven places on either side of the point: 1.5E-07 has e = -8, and 1E+07 has n + e = 8,
  // so both fail.
  if (e >= -7 && n + e <= 7) {
    if (n + e > 0) {
      out += digits.substr(0, static_cast<std::size_t>(std::min(n, n + e)));
      if (e > 0) out.append(static_cast<std::size_t>(e), '0');
      if (e < 0) {
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n + e));
      }
    } else {
      // No zero leads the point: 0.05 has n = 1, e = -2 and gives ".05".
      out += '.';
      out.append(static_cast<std::size_t>(-(n + e)), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", firstPower < 0 ? '-' : '+', std::abs(firstPower));
  return out + exponent;
}

Text numberText(std::int16_t value) {
  // Widened first, so that -32768 can be negated.
  const int v = value;
  Text out(1, v < 0 ? '-' : ' ');
  out += std::to_string(std::abs(v));
  return out;
}

}  // namespace console
