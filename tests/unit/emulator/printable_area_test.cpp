// The printer's printable area: the text moved in where a label reaches into the printer's
// margins, and fitted if it then does not fit, read back from the PDF with poppler-utils; the
// margins as the user writes them; the stock of a queue's medium by its size.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "emulator/label_templates.h"
#include "emulator/printable_area.h"
#include "emulator/renderer.h"
#include "tests/support/poppler.h"
#include "tests/unit/emulator/emulator_fixture.h"


namespace {

using emulator::Margins;
using emulator::Placement;
using emulator_testing::label;
using emulator_testing::printed;
using emulator_testing::TempFolder;

constexpr double kPt = 72;

class PrintableArea : public testing::Test {
 protected:
  // The words of the stream printed on the stock within the margins.
  std::vector<poppler::Word> wordsOf(const std::string& stream, const std::string& stock, const Margins& margins) {
    Placement placement;
    placement.margins = margins;
    const emulator_testing::Printed p = printed(stream, stock, placement);
    static const emulator::Renderer renderer;
    std::string pdf;
    reports_ = renderer.writePdf(p.stock, p.placement, p.pages, emulator_testing::into(pdf));
    const std::string name = "area" + std::to_string(++files_) + ".pdf";
    folder_.write(name, pdf);
    return poppler::words(folder_.file(name));
  }
  static const poppler::Word& word(const std::vector<poppler::Word>& words, const std::string& text, int page = 0) {
    const auto found = std::find_if(words.begin(), words.end(),
                                    [&](const poppler::Word& w) { return w.text == text && w.page == page; });
    if (found == words.end()) throw std::runtime_error("no word " + text);
    return *found;
  }
  TempFolder folder_;
  int files_ = 0;
  std::vector<emulator::FitReport> reports_;
};

// A roll's label fed lengthwise (the Dymo's 28 x 89 mm): its lines run down the page from the
// page's top, so the top margin moves each line's start down and the right margin moves the
// first line in from the page's right edge.
TEST_F(PrintableArea, ALabelFedLengthwiseStartsItsLinesBelowTheTopMargin) {
  const std::string stream = label("JOHN Q PUBLIC", "2300 WASHINGTON BLVD");
  const std::vector<poppler::Word> plain = wordsOf(stream, "dymo-99010", {});
  const Margins dymo{16.56 / kPt, 10 / kPt, 4.32 / kPt, 4.32 / kPt};
  const std::vector<poppler::Word> inside = wordsOf(stream, "dymo-99010", dymo);
  EXPECT_NEAR(word(plain, "JOHN").yMin, 0, 0.05) << "the template's markup margin is none";
  EXPECT_NEAR(word(inside, "JOHN").yMin, 16.56, 0.05);
  EXPECT_NEAR(word(inside, "2300").yMin, 16.56, 0.05);
  EXPECT_NEAR(word(plain, "JOHN").xMax - word(inside, "JOHN").xMax, 10, 0.05) << "moved in from the right edge";
  EXPECT_NEAR(word(inside, "JOHN").yMax - word(inside, "JOHN").yMin, 4 * 7.2, 0.05) << "still pica";
  EXPECT_TRUE(reports_.empty());
}

// On a sheet only the labels that reach into a margin move, each as far as it reaches.
TEST_F(PrintableArea, OnASheetOnlyTheLabelsInTheMarginsMove) {
  std::string stream;
  for (const char* name : {"FIRST", "SECOND", "THIRD"}) stream += label(name);
  // Letter's labels of avery-5160 start 0.15625 in from the page's left, their text 1/16 in in.
  const std::vector<poppler::Word> words = wordsOf(stream, "avery-5160", {0.25, 0.25, 0.25, 0.25});
  EXPECT_NEAR(word(words, "FIRST").xMin, 0.25 * kPt, 0.05) << "the left column moved to the margin";
  EXPECT_NEAR(word(words, "SECOND").xMin, (0.15625 + 2.78125 + 0.0625) * kPt, 0.05) << "the middle one did not";
  const double middle = (word(words, "FIRST").yMin + word(words, "FIRST").yMax) / 2;
  EXPECT_GT(middle, (0.5 + 0.0625) * kPt) << "the top row lies below the top margin as it is";
  EXPECT_LT(middle, (0.5 + 0.0625) * kPt + kPt / 6);
}

// A line that fits the label but not what the margins leave of it is narrowed, and reported;
// a line below the printable foot is left out and reported.
TEST_F(PrintableArea, WhatNoLongerFitsIsNarrowedAndWhatFallsBelowIsLeftOut) {
  const std::string line = "2300 WASHINGTON BLVD APT 23 UNIT 4";  // 34 pica characters: 3.4 in of 3.5
  const std::vector<poppler::Word> plain = wordsOf(label(line), "dymo-99010", {});
  EXPECT_TRUE(reports_.empty());
  const std::vector<poppler::Word> inside = wordsOf(label(line), "dymo-99010", {16.56 / kPt, 0, 4.32 / kPt, 0});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_GT(reports_[0].narrowedToCpi, 10);
  EXPECT_FALSE(reports_[0].cut);
  EXPECT_LE(word(inside, "4").yMax, 252.28 - 4.32 + 0.05) << "the line ends above the bottom margin";

  // Four lines of a 15/16 in label, half an inch of it in the margin at the foot: set at the
  // closest spacing, three lines fit in what is left, and the last one goes.
  wordsOf(label("ONE", "TWO", "THREE", "FOUR"), "continuous", {0, 0, 0.5, 0});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_GT(reports_[0].linesPerInch, 6);
  EXPECT_EQ(reports_[0].linesLeftOut, 1);
}

struct MarginsText {
  const char* text;
  std::optional<Margins> margins;  // inches
};

class MarginsTextTest : public testing::TestWithParam<MarginsText> {};

TEST_P(MarginsTextTest, ReadsAsTheFourSides) {
  const std::optional<Margins> read = emulator::parseMargins(GetParam().text);
  ASSERT_EQ(read.has_value(), GetParam().margins.has_value());
  if (!read) return;
  EXPECT_NEAR(read->top, GetParam().margins->top, 1e-9);
  EXPECT_NEAR(read->right, GetParam().margins->right, 1e-9);
  EXPECT_NEAR(read->bottom, GetParam().margins->bottom, 1e-9);
  EXPECT_NEAR(read->left, GetParam().margins->left, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Texts, MarginsTextTest,
                         testing::Values(MarginsText{"0.25in", Margins{0.25, 0.25, 0.25, 0.25}},
                                         MarginsText{"16.56pt,2.92pt,4.32pt,4.32pt",
                                                     Margins{0.23, 2.92 / 72, 0.06, 0.06}},
                                         MarginsText{"5.84mm,0in,1cm,0pt", Margins{5.84 / 25.4, 0, 1 / 2.54, 0}},
                                         MarginsText{"0.25", std::nullopt}, MarginsText{"1in,2in", std::nullopt},
                                         MarginsText{"1in,2in,3in", std::nullopt},
                                         MarginsText{"1in,1in,1in,1in,1in", std::nullopt},
                                         MarginsText{"-1mm", std::nullopt}, MarginsText{"", std::nullopt},
                                         MarginsText{"1mm,,1mm,1mm", std::nullopt}));

// The stock of a queue's medium is the label of one a page of the same size, to half a
// millimetre: the Dymo's 78.96 x 252 pt is the 28 x 89 mm address label.
TEST(StockOfMedium, IsTheLabelOfOneAPageOfTheSameSize) {
  const std::string folder = emulator::templateFolder(std::nullopt);
  const std::optional<emulator::Stock> dymo = emulator::stockOfPageSize(78.96 / kPt, 252.0 / kPt, folder);
  ASSERT_TRUE(dymo.has_value());
  EXPECT_EQ(dymo->name, "dymo-99010");
  EXPECT_FALSE(emulator::stockOfPageSize(78.96 / kPt, 240.0 / kPt, folder).has_value()) << "4 mm shorter";
  const std::optional<emulator::Stock> roll = emulator::stockOfPageSize(3.5, 1, folder);
  ASSERT_TRUE(roll.has_value());
  EXPECT_EQ(roll->name, "continuous") << "the built-in stock first";
}

}  // namespace
