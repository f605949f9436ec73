#include "bulk/sheet/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace sheet {

namespace {

// The built-in formats a workbook names by number only (ECMA-376, 18.8.30), as they show
// where the locale does not change them. The short date (14) and its date and time (22) are
// the locale's in Excel; they are written year first here, as no locale reads them wrong.
struct BuiltIn {
  unsigned id;
  const char* code;
};
constexpr BuiltIn kBuiltIns[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},
    {14, "yyyy-mm-dd"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "yyyy-mm-dd h:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;(#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;(#,##0.00)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The sections of a code, split at the semicolons outside quotes, escapes and brackets.
std::vector<std::string_view> sectionsOf(std::string_view code) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  bool quoted = false;
  bool bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == ';') {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(code.substr(start));
  return sections;
}

enum class Kind : std::uint8_t { Literal, Digit, Point, Comma, Percent, Exponent, Date, Text };
struct Token {
  Kind kind;
  std::string text;  // the literal; the digit placeholder; the date letters (lower case)
};

bool isDateLetter(char c) {
  c = lower(c);
  return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's';
}

std::vector<Token> tokensOf(std::string_view section) {
  std::vector<Token> tokens;
  const auto literal = [&tokens](std::string_view text) {
    if (!tokens.empty() && tokens.back().kind == Kind::Literal) {
      tokens.back().text += text;
    } else {
      tokens.push_back({Kind::Literal, std::string(text)});
    }
  };
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"') {
      const std::size_t close = section.find('"', i + 1);
      literal(section.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' && i + 1 < section.size()) {
      literal(section.substr(++i, 1));
    } else if (c == '_' && i + 1 < section.size()) {
      literal(" ");
      ++i;
    } else if (c == '*' && i + 1 < section.size()) {
      ++i;  // the fill of a column's width: nothing in a cell's text
    } else if (c == '[') {
      const std::size_t close = section.find(']', i);
      if (close == std::string_view::npos) break;
      const std::string_view inside = section.substr(i + 1, close - i - 1);
      // An elapsed time ([h]:mm) is shown as its hours; a colour, a locale or a condition is not shown.
      if (!inside.empty() && isDateLetter(inside.front()) && inside.find_first_not_of(inside.front()) == inside.npos) {
        tokens.push_back({Kind::Date, std::string(inside.size(), lower(inside.front()))});
      }
      i = close;
    } else if (c == '0' || c == '#' || c == '?') {
      tokens.push_back({Kind::Digit, std::string(1, c)});
    } else if (c == '.') {
      tokens.push_back({Kind::Point, "."});
    } else if (c == ',') {
      tokens.push_back({Kind::Comma, ","});
    } else if (c == '%') {
      tokens.push_back({Kind::Percent, "%"});
    } else if (c == '@') {
      tokens.push_back({Kind::Text, "@"});
    } else if ((c == 'E' || c == 'e') && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
      tokens.push_back({Kind::Exponent, std::string(1, section[++i])});
    } else if (equalsIgnoringCase(section.substr(i, 5), "AM/PM")) {
      tokens.push_back({Kind::Date, "am/pm"});
      i += 4;
    } else if (equalsIgnoringCase(section.substr(i, 3), "A/P")) {
      tokens.push_back({Kind::Date, "a/p"});
      i += 2;
    } else if (isDateLetter(c)) {
      std::size_t end = i;
      while (end < section.size() && lower(section[end]) == lower(c)) ++end;
      tokens.push_back({Kind::Date, std::string(end - i, lower(c))});
      i = end - 1;
    } else {
      literal(section.substr(i, 1));
    }
  }
  return tokens;
}

std::string twoDigits(long value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02ld", value);
  return text;
}

// The civil date of a count of days since 1970-01-01.
void civilDate(long days, long& year, long& month, long& day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long dayOfEra = days - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// A day number as a date and time by the date tokens. Excel's 1900 count takes 1900 for a
// leap year: its day 60 is the 29th of February that was not, and days before it are one
// later than the count says.
std::string formattedDate(double value, const std::vector<Token>& tokens, bool date1904) {
  if (!(value >= 0 && value < 2958466)) return generalNumber(value);  // before 1900, or after 9999
  long seconds = std::lround((value - std::floor(value)) * 86400.0);
  long serial = static_cast<long>(std::floor(value));
  if (seconds == 86400) {
    seconds = 0;
    ++serial;
  }
  long year = 1900, month = 2, day = 29;
  const long toEpoch = date1904 ? 24107 : (serial < 60 ? 25568 : 25569);
  if (date1904 || serial != 60) civilDate(serial - toEpoch, year, month, day);
  const long weekday = ((serial - toEpoch) % 7 + 11) % 7;  // 1970-01-01 was a Thursday
  const long hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
  bool twelve = false;
  for (const Token& token : tokens) twelve = twelve || token.text == "am/pm" || token.text == "a/p";

  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind != Kind::Date) {
      if (token.kind != Kind::Text) out += token.text;
      continue;
    }
    const char letter = token.text.front();
    const std::size_t n = token.text.size();
    // m and mm after an hour or before seconds are minutes.
    bool minutes = false;
    if (letter == 'm' && n <= 2) {
      for (std::size_t j = i; j-- > 0;) {
        if (tokens[j].kind != Kind::Date) continue;
        minutes = tokens[j].text.front() == 'h';
        break;
      }
      for (std::size_t j = i + 1; j < tokens.size() && !minutes; ++j) {
        if (tokens[j].kind != Kind::Date) continue;
        minutes = tokens[j].text.front() == 's';
        break;
      }
    }
    if (token.text == "am/pm") {
      out += hour < 12 ? "AM" : "PM";
    } else if (token.text == "a/p") {
      out += hour < 12 ? "A" : "P";
    } else if (letter == 'y') {
      out += n <= 2 ? twoDigits(year % 100) : std::to_string(year);
    } else if (letter == 'm' && minutes) {
      out += n == 1 ? std::to_string(minute) : twoDigits(minute);
    } else if (letter == 'm') {
      const std::string name = kMonths[month - 1];
      out += n == 1   ? std::to_string(month)
             : n == 2 ? twoDigits(month)
             : n == 3 ? name.substr(0, 3)
             : n == 4 ? name
                      : name.substr(0, 1);
    } else if (letter == 'd') {
      const std::string name = kDays[weekday];
      out += n == 1 ? std::to_string(day) : n == 2 ? twoDigits(day) : n == 3 ? name.substr(0, 3) : name;
    } else if (letter == 'h') {
      const long shown = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
      out += n == 1 ? std::to_string(shown) : twoDigits(shown);
    } else if (letter == 's') {
      out += n == 1 ? std::to_string(second) : twoDigits(second);
    }
  }
  return out;
}

// The digits of a whole number, with a comma between each three where `grouped`.
std::string wholeDigits(double whole, bool grouped) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", whole);
  std::string digits = text;
  if (digits == "0") digits.clear();
  if (!grouped) return digits;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A number by digit placeholders: the whole part's digits fill its placeholders from the right
// (the leftmost taking any more there are), the literals between them kept in their place; the
// decimals fill theirs from the left.
std::string formattedDigits(double value, const std::vector<Token>& tokens) {
  std::size_t point = tokens.size();
  std::size_t decimals = 0, lastWhole = tokens.size();
  bool grouped = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Kind::Percent) value *= 100;
    if (tokens[i].kind == Kind::Point && point == tokens.size()) point = i;
    if (tokens[i].kind == Kind::Digit && i > point) ++decimals;
    if (tokens[i].kind == Kind::Digit && i < point) lastWhole = i;
  }
  // A comma between two placeholders of the whole part groups the thousands; one after them
  // all divides by a thousand.
  for (std::size_t i = 0; i < tokens.size() && i < point; ++i) {
    if (tokens[i].kind != Kind::Comma) continue;
    if (lastWhole != tokens.size() && i < lastWhole) {
      grouped = true;
    } else {
      value /= 1000;
    }
  }
  // Rounded to the places shown, as far as a double holds them: past 15 the places are zeros.
  const double scale = std::pow(10.0, static_cast<double>(std::min<std::size_t>(decimals, 15)));
  const double rounded = std::isfinite(value * scale) ? std::round(value * scale) / scale : value;
  const double whole = std::floor(rounded);
  char fraction[64] = "";
  if (decimals > 0) std::snprintf(fraction, sizeof fraction, "%.*f", static_cast<int>(decimals), rounded - whole);
  const std::string decimalDigits = decimals > 0 ? std::string(fraction + 2) : std::string();
  std::string digits = wholeDigits(whole, grouped);

  // The whole part, from the right.
  std::vector<std::string> pieces(tokens.size());
  std::size_t firstWhole = tokens.size();
  for (std::size_t i = 0; i < point; ++i) {
    if (tokens[i].kind == Kind::Digit) firstWhole = std::min(firstWhole, i);
  }
  for (std::size_t i = point; i-- > 0;) {
    const Token& token = tokens[i];
    if (token.kind == Kind::Digit) {
      if (i == firstWhole) {
        pieces[i] = digits.empty() ? (token.text == "0" ? "0" : token.text == "?" ? " " : "") : digits;
        digits.clear();
      } else if (!digits.empty()) {
        // A comma of the grouping goes with the digit before it.
        std::size_t take = 1;
        if (digits.size() >= 2 && digits[digits.size() - 2] == ',') take = 2;
        pieces[i] = digits.substr(digits.size() - take);
        digits.resize(digits.size() - take);
      } else {
        pieces[i] = token.text == "0" ? "0" : token.text == "?" ? " " : "";
      }
    } else if (token.kind == Kind::Literal) {
      pieces[i] = token.text;
    } else if (token.kind == Kind::Percent) {
      pieces[i] = "%";
    }
  }
  // The point and the decimals.
  std::size_t next = 0;
  for (std::size_t i = point; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Kind::Digit) {
      const char digit = next < decimalDigits.size() ? decimalDigits[next] : '0';
      ++next;
      // Trailing zeros of # and ? are not shown.
      const bool trailing = decimalDigits.find_first_not_of('0', next - 1) == std::string::npos;
      pieces[i] = token.text == "0" || !trailing ? std::string(1, digit) : token.text == "?" ? " " : "";
    } else if (token.kind == Kind::Point && i == point) {
      pieces[i] = ".";
    } else if (token.kind == Kind::Literal) {
      pieces[i] = token.text;
    } else if (token.kind == Kind::Percent) {
      pieces[i] = "%";
    }
  }
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace

std::string_view builtInFormat(unsigned id) {
  for (const BuiltIn& builtIn : kBuiltIns) {
    if (builtIn.id == id) return builtIn.code;
  }
  return {};
}

std::string generalNumber(double value) {
  if (!std::isfinite(value)) return "#NUM!";
  char text[64];
  if (value == std::floor(value) && std::fabs(value) < 1e11) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  for (int digits = 10; digits > 0; --digits) {
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    std::string shown = text;
    if (shown.size() - (value < 0 ? 1 : 0) <= 11) return shown;
  }
  return text;
}

std::string formattedNumber(double value, std::string_view code, bool date1904) {
  if (!std::isfinite(value)) return generalNumber(value);
  const std::vector<std::string_view> sections = sectionsOf(code);
  std::string_view section = sections.front();
  std::string sign;
  if (value < 0 && sections.size() >= 2) {
    section = sections[1];
    value = -value;
  } else if (value == 0 && sections.size() >= 3) {
    section = sections[2];
  } else if (value < 0) {
    sign = "-";
    value = -value;
  }
  const std::vector<Token> tokens = tokensOf(section);
  bool date = false, digits = false, exponent = false;
  for (const Token& token : tokens) {
    date = date || token.kind == Kind::Date;
    digits = digits || token.kind == Kind::Digit;
    exponent = exponent || token.kind == Kind::Exponent;
  }
  if (equalsIgnoringCase(section, "General") || section.empty() || exponent || (!date && !digits)) {
    if (!date && !digits && !equalsIgnoringCase(section, "General") && !section.empty() && !exponent) {
      // Text alone (a section of its own for zero, say): the text, with the value where @ is.
      std::string out;
      for (const Token& token : tokens) out += token.kind == Kind::Text ? generalNumber(value) : token.text;
      return out;
    }
    return sign + generalNumber(value);
  }
  if (date) return sign + formattedDate(value, tokens, date1904);
  return sign + formattedDigits(value, tokens);
}

}  // namespace sheet
