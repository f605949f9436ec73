// Taking answers from a typed line: texts, numbers, and the rounding to a whole number.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "console/answer_parsing.h"
#include "console/run_error.h"

namespace {

using console::parseNumber;
using console::parseText;
using console::ParsedNumber;
using console::Text;
using Status = ParsedNumber::Status;

// Checks how a typed line becomes a text or a number, and how a number becomes a 16-bit integer.
// The text table pairs a line with its answer or with nothing for a refusal. Four number tables
// share ParseNumberTest: decimal forms, hex and octal patterns, overflows and refusals, with the
// value compared just for lines that parse. The last two tests cover roundToInteger, first its
// rounding of halves and then the error it throws when the result leaves the 16-bit range.
struct TextCase {
  const char* name;
  Text line;
  std::optional<Text> answer;  // nothing: refused
};

// The brackets make leading and trailing blanks visible in a failure message.
void PrintTo(const TextCase& c, std::ostream* os) { *os << "[" << c.line << "]"; }

class ParseTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParseTextTest, TakesTheAnswerOrRefuses) {
  const TextCase& c = GetParam();
  // Both sides are optional, so an accepted empty answer and a refusal stay distinct: an empty
  // line must give an empty Text, not nothing.
  EXPECT_EQ(parseText(c.line), c.answer) << "line [" << c.line << "]";
}

// Blanks, tabs and line feeds are skipped before the answer, but after it just spaces are trimmed,
// so "Y \t" keeps its space and tab. A comma outside quotes refuses the line, even with nothing
// after it. A quote is special as the first character after the blanks: inside a word it is
// ordinary text. A quoted answer keeps its own blanks, and when the closing quote is absent it
// runs to the end of the line, trailing spaces included.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseTextTest,
    ::testing::Values(
        TextCase{"Empty", "", Text("")}, TextCase{"BlanksOnly", "  \t \n ", Text("")},
        TextCase{"BlanksAround", "  Y  ", Text("Y")}, TextCase{"CaseKept", "y", Text("y")},
        TextCase{"TabAndLineFeedSkippedBefore", "\t\nY", Text("Y")},
        TextCase{"OnlySpacesTrimmedAfter", "Y \t", Text("Y \t")},
        TextCase{"InnerSpacesKept", "A  B  ", Text("A  B")},
        TextCase{"TwoAnswers", "Y,N", std::nullopt}, TextCase{"TrailingComma", "Y,", std::nullopt},
        TextCase{"SpaceThenComma", "Y  ,", std::nullopt}, TextCase{"LeadingComma", " ,", std::nullopt},
        TextCase{"QuotedComma", "\"Smith, John\"", Text("Smith, John")},
        TextCase{"QuotedKeepsBlanks", "  \" a \"  ", Text(" a ")},
        TextCase{"QuotedEmpty", "\"\"", Text("")},
        TextCase{"AfterClosingQuote", "\"a\"b", std::nullopt},
        TextCase{"CommaAfterClosingQuote", "\"a\" ,", std::nullopt},
        TextCase{"UnclosedQuote", "\"abc, d  ", Text("abc, d  ")},
        TextCase{"InnerQuoteIsOrdinary", "a\"b", Text("a\"b")},
        TextCase{"SemicolonIsOrdinary", "Smith; Jr.", Text("Smith; Jr.")},
        TextCase{"HighCodesKept", "\x81\xE1 ", Text("\x81\xE1")}),
    [](const auto& info) { return std::string(info.param.name); });

// The value counts for Status::Ok alone; the overflow and refusal cases leave it at its default
// and it is never compared.
struct NumberCase {
  const char* name;
  Text line;
  Status status;
  float value = 0.0f;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << "[" << c.line << "]"; }

// Statuses are compared as words so that a failure reads "Overflow" against "Ok" instead of bare
// enum values.
const char* statusName(Status s) {
  switch (s) {
    case Status::Ok:
      return "Ok";
    case Status::Refused:
      return "Refused";
    case Status::Overflow:
      return "Overflow";
  }
  // Reached just for a value that is none of the enumerators; each of the three returns inside the
  // switch.
  return "?";
}

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ReadsTheValue) {
  const NumberCase& c = GetParam();
  const ParsedNumber n = parseNumber(c.line);
  // An assertion, because the value means nothing once the status differs. One side is wrapped in
  // std::string so that the characters are compared and not two pointers.
  ASSERT_EQ(statusName(n.status), std::string(statusName(c.status))) << "line [" << c.line << "]";
  if (c.status != Status::Ok) return;
  // Exactly the single nearest to the decimal value, and never a negative zero.
  EXPECT_EQ(n.value, c.value) << "line [" << c.line << "]";
  // Needed beside the comparison above, since -0.0f == 0.0f is true: a negative zero from "-0" or
  // "-2E-39" would pass there and is caught here.
  EXPECT_EQ(std::signbit(n.value), std::signbit(c.value)) << "line [" << c.line << "]";
}

// Puts the 1 at the 61st digit after the point. With E99 the exponent less those digits is 99 - 61
// = 38, so the number is 1E38 and still accepted, although 99 alone is far past the limit.
const Text kSixtyZeros(60, '0');

// Blanks are dropped wherever they stand, so "5 0" is 50, and absent digits count as zero: "3E" is
// 3 and "E5" is 0. Singles near 16777216 are 2 apart, so 16777217 lies halfway and goes to the
// even neighbour 16777216, while 16777219 goes up to 16777220. At the small end the cut falls
// between 2.9387E-39, which becomes zero, and 2.9388E-39, which is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseNumberTest,
    ::testing::Values(
        NumberCase{"Empty", "", Status::Ok, 0.0f}, NumberCase{"BlanksOnly", " \t\n ", Status::Ok, 0.0f},
        NumberCase{"BlankBetweenDigits", "5 0", Status::Ok, 50.0f},
        NumberCase{"BlankAfterSign", "- 5", Status::Ok, -5.0f},
        NumberCase{"TabAndLineFeedAreBlanks", "\t1\n2 ", Status::Ok, 12.0f},
        NumberCase{"PlusSign", "+7", Status::Ok, 7.0f}, NumberCase{"Fraction", "2.5", Status::Ok, 2.5f},
        NumberCase{"NoDigitBeforePoint", "-.5", Status::Ok, -0.5f},
        NumberCase{"LeadingZeros", "0001", Status::Ok, 1.0f},
        NumberCase{"ExponentE", "1E2", Status::Ok, 100.0f}, NumberCase{"ExponentD", "1D2", Status::Ok, 100.0f},
        NumberCase{"ExponentLowerCase", "1e2", Status::Ok, 100.0f},
        NumberCase{"ExponentPlus", "1.5E+1", Status::Ok, 15.0f},
        NumberCase{"ExponentMinus", "1E-2", Status::Ok, 0.01f},
        NumberCase{"BlanksInsideExponent", "1 E - 2", Status::Ok, 0.01f},
        NumberCase{"MissingExponentDigits", "3E", Status::Ok, 3.0f},
        NumberCase{"TypeMarkPercent", "12%", Status::Ok, 12.0f},
        NumberCase{"TypeMarkNumberSign", "12#", Status::Ok, 12.0f},
        NumberCase{"TypeMarkExclamation", "1.5!", Status::Ok, 1.5f},
        NumberCase{"LonePoint", ".", Status::Ok, 0.0f}, NumberCase{"LoneMinus", "-", Status::Ok, 0.0f},
        NumberCase{"LonePlus", "+", Status::Ok, 0.0f}, NumberCase{"ExponentWithoutMantissa", "E5", Status::Ok, 0.0f},
        NumberCase{"MinusZeroIsZero", "-0", Status::Ok, 0.0f},
        NumberCase{"TieToEvenDown", "16777217", Status::Ok, 16777216.0f},
        NumberCase{"TieToEvenUp", "16777219", Status::Ok, 16777220.0f},
        // Through a double this would round to 16777217 first and then to even, downwards.
        NumberCase{"JustAboveTieNotRoundedTwice", "16777217.000000001", Status::Ok, 16777218.0f},
        NumberCase{"NearestToOneTenth", "0.1", Status::Ok, 0.1f},
        NumberCase{"LargestAccepted", "1.70141E38", Status::Ok, 1.70141e38f},
        NumberCase{"JustBelowTwoTo127", "1.7014117E38", Status::Ok, 1.7014117e38f},
        NumberCase{"ExponentLessPointDigitsIs38", "0.01E40", Status::Ok, 1e38f},
        NumberCase{"ZeroWithExponentLessPointDigits38", "0.0E39", Status::Ok, 0.0f},
        NumberCase{"ManyDigitsAfterPoint", "0." + kSixtyZeros + "1E99", Status::Ok, 1e38f},
        NumberCase{"SmallKept", "3E-39", Status::Ok, 3e-39f},
        NumberCase{"JustAboveSmallest", "2.9388E-39", Status::Ok, 2.9388e-39f},
        NumberCase{"BelowSmallestIsZero", "2E-39", Status::Ok, 0.0f},
        NumberCase{"JustBelowSmallestIsZero", "2.9387E-39", Status::Ok, 0.0f},
        NumberCase{"NegativeBelowSmallestIsPlusZero", "-2E-39", Status::Ok, 0.0f},
        NumberCase{"HugeNegativeExponent", "1E-99999999999999999999", Status::Ok, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// After & the digits form a 16-bit two's complement pattern: &HFFFF is 65535 - 65536 = -1 and
// &H8000 is -32768. Leading zeros do not count towards the 16 bits. An octal pattern may carry an
// exponent, applied after the sign is settled: &177777D1 is -1 times 10. In hex, E and D are
// digits, so &H1E2 is 256 + 224 + 2 = 482.
INSTANTIATE_TEST_SUITE_P(
    Pattern, ParseNumberTest,
    ::testing::Values(NumberCase{"Hex", "&H1F", Status::Ok, 31.0f}, NumberCase{"HexLowerCase", "&h1f", Status::Ok, 31.0f},
                      NumberCase{"HexAllOnesIsMinusOne", "&HFFFF", Status::Ok, -1.0f},
                      NumberCase{"HexLargestPositive", "&H7FFF", Status::Ok, 32767.0f},
                      NumberCase{"HexSignBit", "&H8000", Status::Ok, -32768.0f},
                      NumberCase{"HexLeadingZeros", "&H0000FFFF", Status::Ok, -1.0f},
                      NumberCase{"HexBlanks", "& H 1 F", Status::Ok, 31.0f},
                      NumberCase{"OctalAllOnes", "&O177777", Status::Ok, -1.0f},
                      NumberCase{"OctalLowerCase", "&o17", Status::Ok, 15.0f},
                      NumberCase{"OctalWithoutLetter", "&17", Status::Ok, 15.0f},
                      NumberCase{"NoDigits", "&", Status::Ok, 0.0f}, NumberCase{"HexNoDigits", "&H", Status::Ok, 0.0f},
                      NumberCase{"TypeMark", "&H1F%", Status::Ok, 31.0f},
                      NumberCase{"OctalExponent", "&O7E2", Status::Ok, 700.0f},
                      NumberCase{"HexEIsADigitNotAnExponent", "&H1E2", Status::Ok, 482.0f},
                      NumberCase{"OctalNegativeExponent", "&177777D1", Status::Ok, -10.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The exponent less the digits after the point is limited to 38 whatever the mantissa, so 0E39
// overflows although its value is zero, while 0.0E39 comes to 38 and passes. The value has its own
// limit, tested after rounding: 1.7014118E38 is just below two to the power 127 but its nearest
// single is that power, so it overflows. Overflow also wins over unreadable text that follows, as
// in 1E39abc.
INSTANTIATE_TEST_SUITE_P(
    Overflow, ParseNumberTest,
    ::testing::Values(NumberCase{"ZeroWithExponent39", "0E39", Status::Overflow},
                      NumberCase{"ExponentWithoutMantissa39", "E39", Status::Overflow},
                      NumberCase{"AboveTwoTo127", "1.7015E38", Status::Overflow},
                      NumberCase{"RoundsToTwoTo127", "1.7014118E38", Status::Overflow},
                      NumberCase{"TwoE38", "2E38", Status::Overflow},
                      NumberCase{"NegativeTooLarge", "-2E38", Status::Overflow},
                      NumberCase{"MantissaCarriesPast", "1000E36", Status::Overflow},
                      NumberCase{"HugeExponent", "1E99999999999999999999", Status::Overflow},
                      NumberCase{"HexSeventeenBits", "&H10000", Status::Overflow},
                      NumberCase{"OctalSeventeenBits", "&O200000", Status::Overflow},
                      NumberCase{"PatternExponent39", "&O1D39", Status::Overflow},
                      NumberCase{"OctalPatternExponent39", "&1E39", Status::Overflow},
                      NumberCase{"OverflowBeforeTrailingText", "1E39abc", Status::Overflow}),
    [](const auto& info) { return std::string(info.param.name); });

// A line is refused when something is left over after the number. A type mark ends it, so "1%2"
// fails where "12%" passes. A sign may not precede &, and a pattern takes no decimal point.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseNumberTest,
    ::testing::Values(NumberCase{"SecondPoint", "1.2.3", Status::Refused},
                      NumberCase{"Comma", "1,2", Status::Refused}, NumberCase{"TrailingLetters", "12abc", Status::Refused},
                      NumberCase{"Letters", "abc", Status::Refused}, NumberCase{"Dollar", "$5", Status::Refused},
                      NumberCase{"Quoted", "\"5\"", Status::Refused}, NumberCase{"TwoSigns", "--5", Status::Refused},
                      NumberCase{"SecondExponent", "1E2E3", Status::Refused},
                      NumberCase{"TypeMarkThenDigits", "1%2", Status::Refused},
                      NumberCase{"SignBeforePattern", "-&H1", Status::Refused},
                      NumberCase{"NotAHexDigit", "&H1G", Status::Refused},
                      NumberCase{"NotAnOctalDigit", "&8", Status::Refused},
                      NumberCase{"PointAfterPattern", "&H1.5", Status::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundCase {
  float x;
  int expected;
};

// 2.5 and 4.5 set this rule apart from rounding halves to even, which would give 2 and 4 instead
// of 3 and 5. The range is judged by the rounded result: 32767.4 is above 32767 yet comes down to
// it and is accepted.
TEST(RoundToInteger, HalvesGoAwayFromZero) {
  const RoundCase cases[] = {{1.5f, 2},     {2.5f, 3},      {4.5f, 5},         {4.6f, 5},         {2.4f, 2},
                             {0.5f, 1},     {0.4f, 0},      {-0.5f, -1},       {-2.5f, -3},       {-2.4f, -2},
                             {0.0f, 0},     {32767.4f, 32767}, {-32768.4f, -32768}, {3.0f, 3}};
  for (const auto& c : cases) EXPECT_EQ(console::roundToInteger(c.x), c.expected) << "x = " << c.x;
}

// The first two values are the nearest failures on either side: 32767.5 rounds to 32768 and
// -32768.5 to -32769, each one step outside the range.
TEST(RoundToInteger, OutsideSixteenBitsRaisesOverflow) {
  for (float x : {32767.5f, -32768.5f, 40000.0f, -1e10f, 1.7e38f}) {
    // Written out instead of using EXPECT_THROW because the error's number is checked too.
    // ADD_FAILURE is reached just when nothing was thrown.
    try {
      console::roundToInteger(x);
      ADD_FAILURE() << "no error for " << x;
    } catch (const console::RunError& error) {
      EXPECT_EQ(error.number, 6) << "x = " << x;
    }
  }
}

}  // namespace
