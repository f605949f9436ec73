// The emulated printer's head: byte streams against the characters and dots they must put
// where, in which pitch and style, for both printer models.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/interpreter.h"

namespace {

using namespace std::string_literals;
using emulator::BitImage;
using emulator::Glyph;
using emulator::Interpreter;
using emulator::PrinterModel;

// Widths in 1/720 inch, lines of 1/6 inch in 1/1080.
constexpr int kPica = 72, kElite = 60, kFifteen = 48, kCondensed = 42, kCondensedElite = 36;
constexpr int kLine = 180;
enum Style { kPlain = 0, kBold = 1, kItalic = 2, kUnderline = 4, kDoubleStrike = 8, kDoubleHeight = 16 };

Glyph g(std::int64_t y, std::int64_t x, int advance, char32_t c, int style = kPlain) {
  return Glyph{y, x, advance, c, (style & kBold) != 0, (style & kItalic) != 0, (style & kUnderline) != 0,
               (style & kDoubleStrike) != 0, (style & kDoubleHeight) != 0};
}

class Recorder : public emulator::HeadOutput {
 public:
  void glyph(const Glyph& glyph) override { glyphs.push_back(glyph); }
  void image(BitImage&& image) override { images.push_back(std::move(image)); }
  std::vector<Glyph> glyphs;
  std::vector<BitImage> images;
};

Recorder printed(const std::string& bytes, PrinterModel model) {
  Recorder out;
  Interpreter head(model, out);
  head.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  head.flush();
  return out;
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

TEST_P(StreamTest, PlacesEachCharacter) {
  EXPECT_EQ(printed(GetParam().bytes, GetParam().model).glyphs, GetParam().glyphs);
}

constexpr PrinterModel k9 = PrinterModel::kNinePin;
constexpr PrinterModel k24 = PrinterModel::kTwentyFourPin;

std::string digits(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += static_cast<char>('0' + i % 10);
  return line;
}

std::vector<Glyph> digitGlyphs(int count, std::int64_t y = 0) {
  std::vector<Glyph> glyphs;
  for (int i = 0; i < count; ++i) glyphs.push_back(g(y, i * kPica, kPica, U'0' + i % 10));
  return glyphs;
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, StreamTest,
    testing::Values(
        StreamCase{"PicaAtPowerOn", k9, "AB", {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B')}},
        StreamCase{"EliteAndBackMidLine", k9, "A\x1bMB\x1bPC",
                   {g(0, 0, kPica, U'A'), g(0, 72, kElite, U'B'), g(0, 132, kPica, U'C')}},
        StreamCase{"CondensedFromPicaAndBack", k9, "A\x0f" "B\x12" "C",
                   {g(0, 0, kPica, U'A'), g(0, 72, kCondensed, U'B'), g(0, 114, kPica, U'C')}},
        StreamCase{"CondensedFromElite", k9, "\x1bM\x0f" "AB",
                   {g(0, 0, kCondensedElite, U'A'), g(0, 36, kCondensedElite, U'B')}},
        StreamCase{"EliteDoesNotEndCondensedNorPicaCondensed", k9, "\x0f\x1bM" "A\x1bP" "B\x12" "C",
                   {g(0, 0, kCondensedElite, U'A'), g(0, 36, kCondensed, U'B'), g(0, 78, kPica, U'C')}},
        StreamCase{"EscapeShiftInIsCondensedToo", k9, "\x1b\x0f" "A", {g(0, 0, kCondensed, U'A')}},
        StreamCase{"FifteenOnTwentyFour", k24, "\x1bgAB\x1bPC",
                   {g(0, 0, kFifteen, U'A'), g(0, 48, kFifteen, U'B'), g(0, 96, kPica, U'C')}},
        StreamCase{"FifteenIsNoNinePinCode", k9, "\x1bgAB", {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B')}},
        StreamCase{"DraftOrLetterQualityKeepsTheAdvance", k24, "\x1bx\x01" "A\x1bx0B",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B')}},
        StreamCase{"ExtraSpaceNinePin", k9, "\x1b \x06" "AB", {g(0, 0, kPica, U'A'), g(0, 108, kPica, U'B')}},
        StreamCase{"ExtraSpaceTwentyFourPin", k24, "\x1b \x06" "AB", {g(0, 0, kPica, U'A'), g(0, 96, kPica, U'B')}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DoubleWidth, StreamTest,
    testing::Values(
        StreamCase{"EscWOnAndOff", k9, "\x1bW\x01" "AB\x1bW0C",
                   {g(0, 0, 144, U'A'), g(0, 144, 144, U'B'), g(0, 288, kPica, U'C')}},
        StreamCase{"EscWWithCondensed", k9, "\x0f\x1bW1AB", {g(0, 0, 84, U'A'), g(0, 84, 84, U'B')}},
        StreamCase{"EscWWithElite", k24, "\x1bM\x1bW1A", {g(0, 0, 120, U'A')}},
        StreamCase{"EscWWithCondensedElite", k9, "\x1bM\x0f\x1bW1A", {g(0, 0, 72, U'A')}},
        StreamCase{"EscWStaysOverLines", k9, "\x1bW1A\r\nB", {g(0, 0, 144, U'A'), g(kLine, 0, 144, U'B')}},
        StreamCase{"ShiftOutForTheLineOnly", k9, "\x0e" "AB\r\nC",
                   {g(0, 0, 144, U'A'), g(0, 144, 144, U'B'), g(kLine, 0, kPica, U'C')}},
        StreamCase{"EscapeShiftOutToo", k24, "\x1b\x0e" "A\nB", {g(0, 0, 144, U'A'), g(kLine, 144, kPica, U'B')}},
        StreamCase{"DeviceControl4EndsShiftOut", k9, "\x0e" "A\x14" "B", {g(0, 0, 144, U'A'), g(0, 144, kPica, U'B')}},
        StreamCase{"CarriageReturnKeepsShiftOut", k9, "\x0e" "A\rB", {g(0, 0, 144, U'A'), g(0, 0, 144, U'B')}},
        StreamCase{"FormFeedEndsShiftOut", k9, "\x0e" "A\x0c" "B", {g(0, 0, 144, U'A'), g(1080, 0, kPica, U'B')}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Styles, StreamTest,
    testing::Values(
        // The nine-pin head's modes that exclude each other
        StreamCase{"NineEmphasizedAlone", k9, "\x1b" "EA", {g(0, 0, kPica, U'A', kBold)}},
        StreamCase{"NineEmphasizedWithElitePrintsEliteOnly", k9, "\x1b" "E\x1bM" "A", {g(0, 0, kElite, U'A')}},
        StreamCase{"NineEmphasizedWithCondensedPrintsEmphasizedPica", k9, "\x1b" "E\x0f" "A",
                   {g(0, 0, kPica, U'A', kBold)}},
        StreamCase{"NineAllThreePrintCondensedElite", k9, "\x1b" "E\x1bM\x0f" "A", {g(0, 0, kCondensedElite, U'A')}},
        StreamCase{"NineCondensedComesBackWhenEmphasizedEnds", k9, "\x0f\x1b" "EA\x1b" "FB",
                   {g(0, 0, kPica, U'A', kBold), g(0, 72, kCondensed, U'B')}},
        StreamCase{"NineEmphasizedComesBackWhenEliteEnds", k9, "\x1bM\x1b" "EA\x1bP" "B",
                   {g(0, 0, kElite, U'A'), g(0, 60, kPica, U'B', kBold)}},
        StreamCase{"NineItalicWithEveryPitch", k9, "\x1b" "4A\x1bM" "B\x0f" "C\x1b" "5D",
                   {g(0, 0, kPica, U'A', kItalic), g(0, 72, kElite, U'B', kItalic),
                    g(0, 132, kCondensedElite, U'C', kItalic), g(0, 168, kCondensedElite, U'D')}},
        // The 24-pin head combines them
        StreamCase{"TwentyFourBoldCondensed", k24, "\x1b" "E\x0f" "A", {g(0, 0, kCondensed, U'A', kBold)}},
        StreamCase{"TwentyFourAllThreeAndItalic", k24, "\x1b" "E\x1bM\x0f\x1b" "4A",
                   {g(0, 0, kCondensedElite, U'A', kBold | kItalic)}},
        // Master select: one bit each, the nine-pin priorities still apply
        StreamCase{"MasterElite", k9, "\x1b!\x01" "A", {g(0, 0, kElite, U'A')}},
        StreamCase{"MasterCondensed", k9, "\x1b!\x04" "A", {g(0, 0, kCondensed, U'A')}},
        StreamCase{"MasterEmphasized", k9, "\x1b!\x08" "A", {g(0, 0, kPica, U'A', kBold)}},
        StreamCase{"MasterDoubleStrike", k9, "\x1b!\x10" "A", {g(0, 0, kPica, U'A', kDoubleStrike)}},
        StreamCase{"MasterDoubleWidth", k9, "\x1b!\x20" "A", {g(0, 0, 144, U'A')}},
        StreamCase{"MasterItalic", k9, "\x1b!\x40" "A", {g(0, 0, kPica, U'A', kItalic)}},
        StreamCase{"MasterUnderline", k9, "\x1b!\x80" "A", {g(0, 0, kPica, U'A', kUnderline)}},
        StreamCase{"MasterNineEliteHoldsEmphasizedBack", k9, "\x1b!\x09" "A", {g(0, 0, kElite, U'A')}},
        StreamCase{"MasterTwentyFourBoldElite", k24, "\x1b!\x09" "A", {g(0, 0, kElite, U'A', kBold)}},
        StreamCase{"MasterNineEmphasizedHoldsCondensedBack", k9, "\x1b!\x0c" "A", {g(0, 0, kPica, U'A', kBold)}},
        StreamCase{"MasterDoubleWidthCondensedElite", k24, "\x1b!\x25" "A", {g(0, 0, 72, U'A')}},
        StreamCase{"MasterZeroEndsEachMode", k9, "\x1b!\xf5" "A" + ("\x1b!\0B"s),
                   {g(0, 0, 72, U'A', kItalic | kUnderline | kDoubleStrike), g(0, 72, kPica, U'B')}},
        // Underline, double strike, double height
        StreamCase{"UnderlineOnAndOff", k9, "\x1b-\x01" "A\x1b-0B", {g(0, 0, kPica, U'A', kUnderline), g(0, 72, kPica, U'B')}},
        StreamCase{"DoubleStrikeOnAndOff", k24, "\x1bGA\x1bHB", {g(0, 0, kPica, U'A', kDoubleStrike), g(0, 72, kPica, U'B')}},
        StreamCase{"DoubleHeightOnTwentyFour", k24, "\x1bw1A\x1bw\x00" "B"s,
                   {g(0, 0, kPica, U'A', kDoubleHeight), g(0, 72, kPica, U'B')}},
        StreamCase{"NoDoubleHeightOnNine", k9, "\x1bw1A", {g(0, 0, kPica, U'A')}},
        StreamCase{"ResetRestoresPowerOn", k9, "\x1b" "E\x1b" "4\x1bM\x0f\x1b-1\x1bW1" "A\x1b@B",
                   {g(0, 0, 72, U'A', kItalic | kUnderline), g(0, 72, kPica, U'B')}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Across, StreamTest,
    testing::Values(
        StreamCase{"CarriageReturnAloneOverprints", k9, "AB\rC",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(0, 0, kPica, U'C')}},
        StreamCase{"BackspaceOneCharacterBack", k9, "AB\x08" "C",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(0, 72, kPica, U'C')}},
        StreamCase{"BackspaceAtThePitchInForce", k24, "A\x0f\x08" "B", {g(0, 0, kPica, U'A'), g(0, 30, kCondensed, U'B')}},
        StreamCase{"BackspaceStopsAtTheLeftMargin", k9, "\x08" "A", {g(0, 0, kPica, U'A')}},
        StreamCase{"TabEveryEightColumns", k9, "A\tB\tC", {g(0, 0, kPica, U'A'), g(0, 576, kPica, U'B'), g(0, 1152, kPica, U'C')}},
        StreamCase{"TabStopsSet", k9, ("\x1b" "D\x04\x0a\0\tA\tB\tC"s),
                   {g(0, 288, kPica, U'A'), g(0, 720, kPica, U'B'), g(0, 792, kPica, U'C')}},
        StreamCase{"TabStopsAtThePitchWhenSet", k24, ("\x1bM\x1b" "D\x05\0\x1bP\tA"s),
                   {g(0, 300, kPica, U'A')}},
        StreamCase{"TabStopsCleared", k9, ("\x1b" "D\0\tA"s), {g(0, 0, kPica, U'A')}},
        StreamCase{"AbsolutePosition", k9, ("A\x1b$\x3c\0B"s), {g(0, 0, kPica, U'A'), g(0, 720, kPica, U'B')}},
        StreamCase{"RelativePositionDraft", k9, "AB\x1b\\\xf4\xff" "C",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(0, 72, kPica, U'C')}},
        StreamCase{"RelativePositionTwentyFourDraft", k24, "A\x1b\\\x0c\x00" "B"s, {g(0, 0, kPica, U'A'), g(0, 144, kPica, U'B')}},
        StreamCase{"RelativePositionTwentyFourLetterQuality", k24, "\x1bx1AB\x1b\\\xf4\xff" "C",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(0, 96, kPica, U'C')}},
        StreamCase{"LeftMargin", k9, "\x1bl\x05" "A\r\nB", {g(0, 360, kPica, U'A'), g(kLine, 360, kPica, U'B')}},
        StreamCase{"ASmallerLeftMarginRightAfterReturnTakesThatLine", k9, "\x1bl\x05" "A\r\x1bl\x02" "B\r\nC",
                   {g(0, 360, kPica, U'A'), g(0, 144, kPica, U'B'), g(kLine, 144, kPica, U'C')}},
        StreamCase{"ASmallerLeftMarginMidLineLeavesTheHead", k9, "\x1bl\x05" "A\x1bl\x02" "B\r\nC",
                   {g(0, 360, kPica, U'A'), g(0, 432, kPica, U'B'), g(kLine, 144, kPica, U'C')}},
        StreamCase{"RightMarginEndsTheLine", k9, "\x1bQ\x03" "ABCD",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(0, 144, kPica, U'C'), g(kLine, 0, kPica, U'D')}},
        StreamCase{"ACharacterWiderThanTheMarginsAllowIsNotPrinted", k9, "\x1bQ\x01\x1bW\x01" "A\x1bW\x00" "B"s,
                   {g(0, 0, kPica, U'B')}},
        StreamCase{"EightyColumnsInOneLine", k9, digits(80) + "\r\n", digitGlyphs(80)},
        StreamCase{"TheEightyFirstOnTheNextLine", k9, digits(81),
                   [] {
                     std::vector<Glyph> glyphs = digitGlyphs(80);
                     glyphs.push_back(g(kLine, 0, kPica, U'0'));
                     return glyphs;
                   }()},
        StreamCase{"CancelDropsTheLineNotPrinted", k9, "AB\r\nCD\x18" "E",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(kLine, 0, kPica, U'E')}},
        StreamCase{"NineDeleteTakesBackTheLastCharacter", k9, "AB\x7f" "C", {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'C')}},
        StreamCase{"TwentyFourDeleteIgnored", k24, "AB\x7f" "C",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(0, 144, kPica, U'C')}},
        StreamCase{"DeselectedUntilDeviceControl1", k9, "A\x13" "B\x1b" "EC\x11" "D",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'D')}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Down, StreamTest,
    testing::Values(
        StreamCase{"LineFeedAloneKeepsTheColumn", k9, "AB\nC\r\n\r\nD",
                   {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B'), g(kLine, 144, kPica, U'C'), g(3 * kLine, 0, kPica, U'D')}},
        StreamCase{"NineFeedAtOnce", k9, "A\x1bJ\x24" "B", {g(0, 0, kPica, U'A'), g(180, 72, kPica, U'B')}},
        StreamCase{"TwentyFourFeedAtOnce", k24, "A\x1bJ\x24" "B", {g(0, 0, kPica, U'A'), g(216, 72, kPica, U'B')}},
        StreamCase{"NineReverseFeed", k9, "\n\nA\x1bj\x24" "B", {g(360, 0, kPica, U'A'), g(180, 72, kPica, U'B')}},
        StreamCase{"NineSpacingIn216ths", k9, "\x1b" "3\x24\nA", {g(180, 0, kPica, U'A')}},
        StreamCase{"TwentyFourSpacingIn180ths", k24, "\x1b" "3\x24\nA", {g(216, 0, kPica, U'A')}},
        StreamCase{"NineSpacingIn72nds", k9, "\x1b" "A\x0c\nA", {g(180, 0, kPica, U'A')}},
        StreamCase{"TwentyFourSpacingIn60ths", k24, "\x1b" "A\x0c\nA", {g(216, 0, kPica, U'A')}},
        StreamCase{"EighthInch", k24, "\x1b" "0\nA", {g(135, 0, kPica, U'A')}},
        StreamCase{"NineSevenSeventySeconds", k9, "\x1b" "1\nA", {g(105, 0, kPica, U'A')}},
        StreamCase{"NoSevenSeventySecondsOnTwentyFour", k24, "\x1b" "1\nA", {g(180, 0, kPica, U'A')}},
        StreamCase{"SixthAgain", k9, "\x1b" "0\x1b" "2\nA", {g(180, 0, kPica, U'A')}},
        StreamCase{"ResetRestoresTheSpacing", k9, "\x1b" "0\x1b@\nA", {g(180, 0, kPica, U'A')}},
        StreamCase{"FormFeedToTheNextLabel", k9, "A\r\n\x0c" "B", {g(0, 0, kPica, U'A'), g(1080, 0, kPica, U'B')}},
        StreamCase{"FormFeedAtTheTopFeedsAWholeForm", k9, "\x0c" "A", {g(1080, 0, kPica, U'A')}},
        StreamCase{"FormLengthInLines", k9, "\x1b" "C\x03" "A\x0c" "B", {g(0, 0, kPica, U'A'), g(540, 0, kPica, U'B')}},
        StreamCase{"FormLengthInInches", k24, ("\x1b" "C\0\x02" "A\x0c" "B"s),
                   {g(0, 0, kPica, U'A'), g(2160, 0, kPica, U'B')}},
        StreamCase{"ResetMakesTheTopOfForm", k9, "\n\n\x1b@\x0c" "A", {g(1440, 0, kPica, U'A')}},
        StreamCase{"VerticalTabWithoutStopsFeedsALine", k9, "A\x0b" "B", {g(0, 0, kPica, U'A'), g(180, 72, kPica, U'B')}},
        StreamCase{"VerticalTabStops", k9, ("\x1b" "B\x02\x04\0A\x0b" "B\x0b" "C"s),
                   {g(0, 0, kPica, U'A'), g(360, 0, kPica, U'B'), g(720, 0, kPica, U'C')}},
        StreamCase{"PastTheLastVerticalStopTheNextForm", k9, ("\x1b" "B\x01\0\x0b\x0b" "A"s),
                   {g(1080, 0, kPica, U'A')}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Consumed, StreamTest,
    testing::Values(
        StreamCase{"BellPrintsNothingAndStaysPut", k9, "A\x07" "B", {g(0, 0, kPica, U'A'), g(0, 72, kPica, U'B')}},
        StreamCase{"OtherControlBytes", k9, "\x01\x02\x03\x04\x05\x06\x10\x16\x17\x19\x1a\x1c\x1d\x1e\x1f" "A",
                   {g(0, 0, kPica, U'A')}},
        StreamCase{"NoVisibleEffect", k9,
                   ("\x1bt\x01\x1bR\x02\x1bU\x01\x1bs\x00\x1b" "8\x1b" "9\x1b<\x1b\x19\x01\x1bk\x00\x1bI\x01"
                               "\x1bp\x01\x1bN\x03\x1bO\x1b" "a\x01" "A"s),
                   {g(0, 0, kPica, U'A')}},
        StreamCase{"GraphicsOfAModeNotPrintedAreConsumed", k9, ("\x1b*\x27\x01\0\n\r\nA"s),
                   {g(0, 0, kPica, U'A')}},
        StreamCase{"UnknownSequenceTakesItsLetter", k9, "\x1bzA", {g(0, 0, kPica, U'A')}},
        StreamCase{"DownloadedCharacters", k9, ("\x1b&\0AA"s) + std::string(12, 'x') + "Z",
                   {g(0, 0, kPica, U'Z')}},
        StreamCase{"ExtendedCommand", k24, ("\x1b(U\x01\0\x0a" "A"s), {g(0, 0, kPica, U'A')}},
        StreamCase{"CodePage437AboveAscii", k9, "\x80\xc9\xcd\xfe\xe1",
                   {g(0, 0, kPica, U'Ç'), g(0, 72, kPica, U'╔'), g(0, 144, kPica, U'═'), g(0, 216, kPica, U'■'),
                    g(0, 288, kPica, U'ß')}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// ---- Bit images ----

struct ImageCase {
  const char* name;
  PrinterModel model;
  std::string bytes;
  BitImage image;
  std::int64_t nextX;  // where the text after it starts
};

void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class ImageTest : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageTest, PrintsTheColumnsAtTheHeadsDotPositions) {
  const Recorder out = printed(GetParam().bytes + "A", GetParam().model);
  ASSERT_EQ(out.images.size(), 1u);
  EXPECT_EQ(out.images[0], GetParam().image);
  ASSERT_EQ(out.glyphs.size(), 1u);
  EXPECT_EQ(out.glyphs[0].x, GetParam().nextX);
}

BitImage image(int columnWidth, int dotPitch, int dots, std::vector<std::uint8_t> data, std::int64_t x = 0) {
  return BitImage{0, x, columnWidth, dotPitch, dots, std::move(data)};
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, ImageTest,
    testing::Values(
        ImageCase{"SixtyDpi", k9, ("\x1bK\x02\0\x81\x7e"s), image(12, 15, 8, {0x81, 0x7e}), 24},
        ImageCase{"HundredTwentyDpi", k9, ("\x1bL\x01\0\xff"s), image(6, 15, 8, {0xff}), 6},
        ImageCase{"HighSpeedHundredTwenty", k9, ("\x1bY\x01\0\x55"s), image(6, 15, 8, {0x55}), 6},
        ImageCase{"TwoHundredFortyDpi", k9, ("\x1bZ\x02\0\x01\x02"s), image(3, 15, 8, {1, 2}), 6},
        ImageCase{"AfterText", k9, ("\x1b$\x0a\0\x1bK\x01\0\x80"s), image(12, 15, 8, {0x80}, 120), 132},
        ImageCase{"EightyDpiMode", k9, ("\x1b*\x04\x01\0\x80"s), image(9, 15, 8, {0x80}), 9},
        ImageCase{"NinetyDpiMode", k9, ("\x1b*\x06\x01\0\x80"s), image(8, 15, 8, {0x80}), 8},
        ImageCase{"TwentyFourEightDotRows", k24, ("\x1bK\x01\0\x80"s), image(12, 18, 8, {0x80}), 12},
        ImageCase{"TwentyFourDots180", k24, ("\x1b*\x27\x01\0\x80\x01\xff"s),
                  image(4, 6, 24, {0x80, 0x01, 0xff}), 4},
        ImageCase{"TwentyFourDots360", k24, ("\x1b*\x28\x02\0\x80\0\0\0\0\x01"s),
                  image(2, 6, 24, {0x80, 0, 0, 0, 0, 1}), 4},
        ImageCase{"NineDots", k9, ("\x1b^\x00\x01\0\x80\x80"s), image(12, 15, 9, {0x80, 0x80}), 12},
        ImageCase{"CutAtTheRightMargin", k9, ("\x1bQ\x01\x1bK\x08\0\x01\x02\x03\x04\x05\x06\x07\x08"s),
                  image(12, 15, 8, {1, 2, 3, 4, 5, 6}), 0}),
    [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(BitImage, EachDotFromItsBit) {
  const BitImage nine = image(12, 15, 9, {0x81, 0x80, 0x00, 0x00});
  EXPECT_TRUE(nine.dot(0, 0));
  EXPECT_TRUE(nine.dot(0, 7));
  EXPECT_TRUE(nine.dot(0, 8));
  EXPECT_FALSE(nine.dot(0, 1));
  EXPECT_FALSE(nine.dot(1, 8));
  const BitImage tall = image(4, 6, 24, {0x00, 0x01, 0x80});
  EXPECT_TRUE(tall.dot(0, 15));
  EXPECT_TRUE(tall.dot(0, 16));
  EXPECT_FALSE(tall.dot(0, 0));
  EXPECT_FALSE(tall.dot(0, 23));
}

TEST(Interpreter, ASequenceCutBetweenTwoReadsGoesOn) {
  Recorder out;
  Interpreter head(PrinterModel::kNinePin, out);
  for (const std::string& part : {std::string("\x1b"), std::string("E"), std::string("\x1b*\x01\x02"),
                                 std::string(1, '\0'), std::string("\n\n"), std::string("A")}) {
    head.feed({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
  }
  head.flush();
  EXPECT_EQ(out.glyphs, (std::vector<Glyph>{g(0, 12, kPica, U'A', kBold)}));
  EXPECT_EQ(head.y(), 0) << "the line feeds were graphics data";
}

TEST(Interpreter, ALineIsHandedOutWhenItEnds) {
  Recorder out;
  Interpreter head(PrinterModel::kNinePin, out);
  const std::string text = "JOHN\r\nSMI";
  head.feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  EXPECT_EQ(out.glyphs.size(), 4u) << "the second line is still in the head";
  EXPECT_EQ(head.y(), kLine);
  head.flush();
  EXPECT_EQ(out.glyphs.size(), 7u);
}

}  // namespace
