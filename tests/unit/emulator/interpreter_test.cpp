// The emulated printer's head: byte streams against the characters they must put where, in
// which pitch and style, for both printer models.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/interpreter.h"

namespace {

using emulator::Glyph;
using emulator::Interpreter;
using emulator::PrinterModel;

// Feeds byte streams to an Interpreter and compares the glyphs it collects with handwritten ones:
// line, x in 1/120 inch, advance, character and style. Most streams are rows of one parameterized
// test, which starts each with a fresh head and feeds it in one call; the last two tests keep one
// head over several feeds, to show that half-read sequences and the line count survive between
// calls. An advance of 12 is ten characters an inch, 10 is twelve, and 6 is twenty.
constexpr int kPica = 12, kElite = 10, kCondensed = 7, kCondensedElite = 6;  // in 1/120 inch
// The values are bits, so kBoldItalic is kBold | kItalic, and g() tests each bit by itself.
enum Style { kPlain = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

// Builds an expected glyph. The style comes last and defaults to plain, so rows name it just where
// bold or italic matters.
Glyph g(std::int64_t line, std::int64_t x, int advance, char32_t c, int style = kPlain) {
  return Glyph{line, x, advance, c, (style & kBold) != 0, (style & kItalic) != 0};
}

// Runs a stream through a head in its power-on state, so no case depends on another. The size is
// taken from the string and not from a terminator, which lets zero bytes inside a stream reach the
// head.
std::vector<Glyph> printed(const std::string& bytes, PrinterModel model) {
  Interpreter head(model);
  head.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return head.glyphs();
}

struct StreamCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold nothing
  // but letters, digits and underscores, or GoogleTest rejects it.
  const char* name;
  PrinterModel model;
  std::string bytes;
  // In the order of printing, not of position: after "AB\rC" the C comes last although its x is 0.
  std::vector<Glyph> glyphs;
};

// GoogleTest finds this by the parameter's type and shows the case name instead of dumping the
// struct, whose streams hold control bytes. It must stay in the namespace of StreamCase to be
// found.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class StreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, PlacesEachCharacter) { EXPECT_EQ(printed(GetParam().bytes, GetParam().model), GetParam().glyphs); }

constexpr PrinterModel k9 = PrinterModel::kNinePin;
constexpr PrinterModel k24 = PrinterModel::kTwentyFourPin;

std::string eighty() {
  std::string line;
  // The digits repeat every ten columns, so a lost or doubled character changes the glyphs after
  // it and not just their number.
  for (int i = 0; i < 80; ++i) line += static_cast<char>('0' + i % 10);
  return line + "\r\n";
}

std::vector<Glyph> eightyGlyphs() {
  std::vector<Glyph> glyphs;
  // The last glyph starts at 79 * 12 = 948 and ends at 960, which is eight inches.
  for (int i = 0; i < 80; ++i) glyphs.push_back(g(0, i * kPica, kPica, U'0' + i % 10));
  return glyphs;
}

// Literals are split after a hex escape when the next character is itself a hex digit: "\x0fB"
// would be read as one escape. Streams with a zero byte give their length, since the string would
// otherwise end there. In GraphicsWithTheirData the count bytes 3 and 0 make "\n\rX" data, so A is
// the first character printed; the later ESC E is data as well, and B stays plain.
INSTANTIATE_TEST_SUITE_P(
    Streams, StreamTest,
    testing::Values(
        // Pitch
        StreamCase{"PicaAtPowerOn", k9, "AB", {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B')}},
        StreamCase{"EliteAndBackMidLine", k9, "A\x1bMB\x1bPC",
                   {g(0, 0, kPica, U'A'), g(0, 12, kElite, U'B'), g(0, 22, kPica, U'C')}},
        StreamCase{"CondensedFromPicaAndBack", k9, "A\x0f" "B\x12" "C",
                   {g(0, 0, kPica, U'A'), g(0, 12, kCondensed, U'B'), g(0, 19, kPica, U'C')}},
        StreamCase{"CondensedFromElite", k9, "\x1bM\x0f" "AB", {g(0, 0, kCondensedElite, U'A'), g(0, 6, kCondensedElite, U'B')}},
        StreamCase{"EliteDoesNotEndCondensedNorPicaCondensed", k9, "\x0f\x1bM" "A\x1bP" "B\x12" "C",
                   {g(0, 0, kCondensedElite, U'A'), g(0, 6, kCondensed, U'B'), g(0, 13, kPica, U'C')}},
        StreamCase{"EscapeShiftInIsCondensedToo", k9, "\x1b\x0f" "A", {g(0, 0, kCondensed, U'A')}},
        // The nine-pin head's modes that exclude each other
        StreamCase{"NineEmphasizedAlone", k9, "\x1b" "EA", {g(0, 0, kPica, U'A', kBold)}},
        StreamCase{"NineEmphasizedWithElitePrintsEliteOnly", k9, "\x1b" "E\x1bM" "A", {g(0, 0, kElite, U'A')}},
        StreamCase{"NineEmphasizedWithCondensedPrintsEmphasizedPica", k9, "\x1b" "E\x0f" "A", {g(0, 0, kPica, U'A', kBold)}},
        StreamCase{"NineAllThreePrintCondensedElite", k9, "\x1b" "E\x1bM\x0f" "A", {g(0, 0, kCondensedElite, U'A')}},
        StreamCase{"NineCondensedComesBackWhenEmphasizedEnds", k9, "\x0f\x1b" "EA\x1b" "FB",
                   {g(0, 0, kPica, U'A', kBold), g(0, 12, kCondensed, U'B')}},
        StreamCase{"NineEmphasizedComesBackWhenEliteEnds", k9, "\x1bM\x1b" "EA\x1bP" "B",
                   {g(0, 0, kElite, U'A'), g(0, 10, kPica, U'B', kBold)}},
        StreamCase{"NineEliteComesBackAsCondensedEndsUnderEmphasized", k9, "\x1b" "E\x1bM\x0f" "A\x12" "B",
                   {g(0, 0, kCondensedElite, U'A'), g(0, 6, kElite, U'B')}},
        StreamCase{"NineItalicWithEveryPitch", k9, "\x1b" "4A\x1bM" "B\x0f" "C\x1b" "5D",
                   {g(0, 0, kPica, U'A', kItalic), g(0, 12, kElite, U'B', kItalic), g(0, 22, kCondensedElite, U'C', kItalic),
                    g(0, 28, kCondensedElite, U'D')}},
        StreamCase{"NineBoldItalic", k9, "\x1b" "E\x1b" "4A", {g(0, 0, kPica, U'A', kBoldItalic)}},
        // The 24-pin head combines them
        StreamCase{"TwentyFourBoldCondensed", k24, "\x1b" "E\x0f" "A", {g(0, 0, kCondensed, U'A', kBold)}},
        StreamCase{"TwentyFourBoldElite", k24, "\x1b" "E\x1bM" "A", {g(0, 0, kElite, U'A', kBold)}},
        StreamCase{"TwentyFourAllThreeAndItalic", k24, "\x1b" "E\x1bM\x0f\x1b" "4A", {g(0, 0, kCondensedElite, U'A', kBoldItalic)}},
        // ESC @ and the head's movement
        StreamCase{"ResetRestoresPowerOn", k9, "\x1b" "E\x1b" "4\x1bM\x0f" "A\x1b@B",
                   {g(0, 0, kCondensedElite, U'A', kItalic), g(0, 6, kPica, U'B')}},
        StreamCase{"ResetFeedsNothing", k24, "A\r\n\x1b@B", {g(0, 0, kPica, U'A'), g(1, 0, kPica, U'B')}},
        StreamCase{"BellPrintsNothingAndStaysPut", k9, "A\x07" "B", {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B')}},
        StreamCase{"CarriageReturnAloneOverprints", k9, "AB\rC", {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B'), g(0, 0, kPica, U'C')}},
        StreamCase{"LineFeedAloneKeepsTheColumn", k9, "AB\nC\r\n\r\nD",
                   {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B'), g(1, 24, kPica, U'C'), g(3, 0, kPica, U'D')}},
        // Codes that are not named: no output, no movement, parameters consumed
        StreamCase{"OtherControlBytes", k9, "\x01\x08\x09\x0b\x0c\x0e\x14\x18\x1c" "A", {g(0, 0, kPica, U'A')}},
        StreamCase{"OneByteParameters", k9, "\x1b" "3A\x1b!\x0f\x1bQ\x50\x1bJ\n\x1bl\r" "B", {g(0, 0, kPica, U'B')}},
        StreamCase{"PageLengthInLinesOrInches", k9, std::string("\x1b" "CB\x1b" "C\0\x0b" "D", 9), {g(0, 0, kPica, U'D')}},
        StreamCase{"GraphicsWithTheirData", k9, std::string("\x1b*\x01\x03\0\n\rXA\x1bK\x02\0\x1b" "EB", 16),
                   {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B')}},
        StreamCase{"TabStopsUpToTheirZero", k9, std::string("\x1b" "D\x08\x10\0" "A\x1b" "B\x02\0" "B", 11),
                   {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B')}},
        StreamCase{"UnknownSequenceTakesItsLetter", k9, "\x1bzA\x1b" "GB\x1bHC",
                   {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B'), g(0, 24, kPica, U'C')}},
        StreamCase{"DownloadedCharacters", k9, std::string("\x1b&\0AA", 5) + std::string(12, 'x') + "Z", {g(0, 0, kPica, U'Z')}},
        // Characters
        StreamCase{"CodePage437AboveAscii", k9, "\x80\xc9\xcd\xbb\xfe\xe1",
                   {g(0, 0, kPica, U'Ç'), g(0, 12, kPica, U'╔'), g(0, 24, kPica, U'═'), g(0, 36, kPica, U'╗'),
                    g(0, 48, kPica, U'■'), g(0, 60, kPica, U'ß')}},
        StreamCase{"DeletePrintsNothing", k9, "A\x7f" "B", {g(0, 0, kPica, U'A'), g(0, 12, kPica, U'B')}},
        StreamCase{"EightyColumnsInOneLine", k9, eighty(), eightyGlyphs()}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(Interpreter, ASequenceCutBetweenTwoReadsGoesOn) {
  Interpreter head(PrinterModel::kNinePin);
  // The cuts fall after a lone ESC, between the two count bytes of a graphics command, and before
  // its data. The zero byte is built with a count because std::string("\0") would be empty.
  for (const std::string& part : {std::string("\x1b"), std::string("E"), std::string("\x1b*\x01\x02"),
                                 std::string(1, '\0'), std::string("\n\n"), std::string("A")}) {
    head.feed({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
  }
  EXPECT_EQ(head.glyphs(), (std::vector<Glyph>{g(0, 0, kPica, U'A', kBold)}));
  EXPECT_EQ(head.line(), 0) << "the line feeds were graphics data";
}

TEST(Interpreter, TheHeadsLineCountsEveryLineFeed) {
  Interpreter head(PrinterModel::kNinePin);
  const std::string label = "JOHN\r\nSTREET\r\nTOWN\r\nSTATE\r\n\r\n\r\n";
  for (int copy = 0; copy < 3; ++copy) head.feed({reinterpret_cast<const std::uint8_t*>(label.data()), label.size()});
  EXPECT_EQ(head.line(), 18);
  EXPECT_EQ(head.glyphs().back().line, 15);
}

}  // namespace
