// Pictures of the emulated printer's pages, read back by readers that share nothing with the
// drawing: poppler-utils for the PDF (pages, sizes, words where they stand, fonts) and
// cairo's own PNG reader for the pixels of the PNG files, which are encoded here.

#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "emulator/emulated_printer.h"
#include "emulator/renderer.h"
#include "tests/support/poppler.h"
#include "tests/unit/emulator/emulator_fixture.h"

// Debian 12's fontconfig (2.14.1) loses a few hundred bytes while it parses its own
// configuration files, once a process; not a leak of the drawing.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using emulator::Placement;
using emulator::Renderer;
using emulator_testing::label;
using emulator_testing::printed;
using emulator_testing::Printed;
using emulator_testing::TempFolder;

// Draws pages with the Renderer and measures the result through other readers. A test builds a
// byte stream, printerWith turns it into a printer with its stock and placement, and the output
// takes one of two routes: pdfOf writes a PDF file for the poppler helpers, or Picture writes a
// PNG and counts dark pixels in it. Expected positions are worked out in inches from the stock's
// measures; PDF positions are then multiplied by this constant, pixel positions by the picture's
// dpi.
constexpr double kPt = 72;  // points an inch

class Rendering : public testing::Test {
 protected:
  // The printer's pages as a PDF file; its path.
  std::string pdfOf(const Printed& p, const emulator::RenderOptions& options = {}) {
    std::string pdf;
    reports_ = renderer().writePdf(p.stock, p.placement, p.pages, emulator_testing::into(pdf), options);
    const std::string path = folder_.file("out" + std::to_string(++files_) + ".pdf");
    folder_.write("out" + std::to_string(files_) + ".pdf", pdf);
    return path;
  }
  static const Renderer& renderer() {
    static const Renderer shared;
    return shared;
  }
  TempFolder folder_;
  int files_ = 0;
  std::vector<emulator::FitReport> reports_;  // of the last PDF
};

// The labels count from 1, which gives each a first word of its own to search for. A count of 0
// gives an empty stream, which is how the blank page case is made.
std::string labels(int count, const std::string& prefix = "LABEL-") {
  std::string stream;
  for (int i = 1; i <= count; ++i) stream += label(prefix + std::to_string(i), "12 HIGH STREET", "SPRINGFIELD", "IL 62701");
  return stream;
}

// ---- Pages and their size per stock (pdfinfo) ----

struct PagesCase {
  const char* name;
  const char* stock;
  // The place of the first label on the first sheet, counted from 1.
  int start;
  int labels;
  int pages;
  // Compared as text with what pdfinfo prints, so spacing and digits matter. A continuous label of
  // 3.5 by 1 inch reads "252 x 72 pts".
  const char* pageSize;
};

void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.name; }

class PagesTest : public Rendering, public testing::WithParamInterface<PagesCase> {};

TEST_P(PagesTest, PdfinfoReadsThePagesOfTheStock) {
  const PagesCase& c = GetParam();
  Placement placement;
  placement.start = c.start;
  const auto info = poppler::info(pdfOf(printed(labels(c.labels), c.stock, placement)));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, c.pages);
  EXPECT_EQ(info->pageSize, c.pageSize);
}

// The sheet rows sit on both sides of a page break: 30 labels fill one sheet of 30 and 31 need a
// second. Starting at place 30, the first label takes the last place and the second opens a new
// sheet, so two labels also make two pages.
INSTANTIATE_TEST_SUITE_P(
    Stock, PagesTest,
    testing::Values(PagesCase{"ContinuousIsAPageALabel", "continuous", 1, 3, 3, "252 x 72 pts"},
                    PagesCase{"NothingPrintedIsOneBlankPage", "continuous", 1, 0, 1, "252 x 72 pts"},
                    PagesCase{"ThirtyOneOnLetterSheetsOfThirty", "avery-5160", 1, 31, 2, "612 x 792 pts"},
                    PagesCase{"AFullSheetIsOnePage", "avery-5160", 1, 30, 1, "612 x 792 pts"},
                    PagesCase{"StartingAtTheLastLabelOfASheet", "avery-5160", 30, 2, 2, "612 x 792 pts"},
                    PagesCase{"A4SheetsOfTwentyOne", "avery-l7160", 1, 22, 2, "595.276 x 841.89 pts"},
                    PagesCase{"ThermalLabelFromTheTemplates", "dymo-99010", 1, 2, 2, "79.3701 x 252.283 pts"}),
    [](const testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.name); });

// ---- The words where they stand (pdftotext) ----

TEST_F(Rendering, EachLabelsTextStartsAtItsMarkupMarginInFillOrder) {
  Placement placement;
  placement.start = 2;  // the first label of the sheet is used up
  const std::vector<poppler::Word> words = poppler::words(pdfOf(printed(labels(4), "avery-5160", placement)));
  for (int i = 1; i <= 4; ++i) {
    const int slot = i;  // from 0: the labels go to places 2, 3, 4 and 5 of the sheet
    const double left = (0.15625 + (slot % 3) * 2.78125 + 0.0625) * kPt;
    const double top = (0.5 + (slot / 3) * 1.0 + 0.0625) * kPt;
    const std::string name = "LABEL-" + std::to_string(i);
    const auto word = std::find_if(words.begin(), words.end(), [&](const poppler::Word& w) { return w.text == name; });
    ASSERT_NE(word, words.end()) << name;
    EXPECT_NEAR(word->xMin, left, 0.05) << name;
    // The first line's letters stand in the first sixth of an inch below the margin (their
    // boxes are the face's whole height, so their middle is what tells the line).
    const double middle = (word->yMin + word->yMax) / 2;
    EXPECT_GT(middle, top) << name;
    EXPECT_LT(middle, top + kPt / 6) << name;
  }
  const auto second = std::find_if(words.begin(), words.end(), [](const poppler::Word& w) { return w.text == "HIGH"; });
  const auto first = std::find_if(words.begin(), words.end(), [](const poppler::Word& w) { return w.text == "LABEL-1"; });
  ASSERT_NE(second, words.end());
  EXPECT_NEAR(second->yMin - first->yMin, kPt / 6, 0.05) << "six lines an inch";
}

TEST_F(Rendering, TheLayoutTextOfALabelReadsAsPrinted) {
  const std::vector<std::string> pages = poppler::pageTexts(pdfOf(printed(labels(2), "continuous")));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(poppler::linesOf(pages[1]),
            (std::vector<std::string>{"LABEL-2", "12 HIGH STREET", "SPRINGFIELD", "IL 62701"}));
}

struct PitchCase {
  const char* name;
  const char* codes;
  emulator::PrinterModel model;
  // Ten times the advance: condensed pica is 10 * 7 / 120 = 70 / 120 inch, or 42 points, and elite
  // is 10 * 10 / 120 = 10 / 12 inch, or 60 points.
  double inchesForTen;  // the width of ten characters
  const char* font;
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.name; }

class PitchTest : public Rendering, public testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, TenCharactersSpanTheirPitch) {
  const PitchCase& c = GetParam();
  const std::string path = pdfOf(printed(std::string(c.codes) + "ABCDEFGHIJ\r\n", "continuous", {}, c.model));
  const std::vector<poppler::Word> words = poppler::words(path);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "ABCDEFGHIJ");
  EXPECT_NEAR(words[0].xMax - words[0].xMin, c.inchesForTen * kPt, 0.05);
  std::vector<std::string> names;
  for (const poppler::Font& f : poppler::fonts(path)) names.push_back(f.name);
  EXPECT_THAT(names, testing::ElementsAre(c.font));
}

constexpr auto k9 = emulator::PrinterModel::kNinePin;
constexpr auto k24 = emulator::PrinterModel::kTwentyFourPin;

// The same codes, ESC E and condensed, appear for both models. The nine-pin head prints bold pica,
// 72 points for ten characters, while the 24-pin head prints bold condensed, 42 points.
INSTANTIATE_TEST_SUITE_P(
    Pitches, PitchTest,
    testing::Values(PitchCase{"Pica", "", k9, 1.0, "DejaVuSansMono"},
                    PitchCase{"Elite", "\x1bM", k9, 10.0 / 12, "DejaVuSansMono"},
                    PitchCase{"CondensedPica", "\x0f", k9, 70.0 / 120, "DejaVuSansMono"},
                    PitchCase{"CondensedElite", "\x1bM\x0f", k9, 0.5, "DejaVuSansMono"},
                    PitchCase{"NineEmphasizedCondensedIsBoldPica", "\x1b" "E\x0f", k9, 1.0, "DejaVuSansMono-Bold"},
                    PitchCase{"TwentyFourBoldCondensed", "\x1b" "E\x0f", k24, 70.0 / 120, "DejaVuSansMono-Bold"},
                    PitchCase{"ItalicElite", "\x1b" "4\x1bM", k9, 10.0 / 12, "DejaVuSansMono-Oblique"},
                    PitchCase{"BoldItalic", "\x1b" "E\x1b" "4", k9, 1.0, "DejaVuSansMono-BoldOblique"}),
    [](const testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

TEST_F(Rendering, ALinePastTheLabelsEdgeIsCutThereWhenAskedTo) {
  std::string digits;
  for (int i = 0; i < 80; ++i) digits += static_cast<char>('0' + i % 10);
  emulator::RenderOptions cut;
  cut.fit = emulator::FitMode::kCut;
  const std::vector<std::string> pages = poppler::pageTexts(pdfOf(printed(label(digits), "continuous"), cut));
  ASSERT_EQ(pages.size(), 1u);
  // 3.5 inches less the 1/16 inch margin hold 34 whole characters and part of the 35th, which
  // is left out whole: the text holds what is drawn, and that ends inside the label.
  EXPECT_EQ(poppler::linesOf(pages[0]), std::vector<std::string>{digits.substr(0, 34)});
}

TEST_F(Rendering, CodePageCharactersAreSearchableText) {
  const std::vector<std::string> pages = poppler::pageTexts(pdfOf(printed(label("\x80" "A \xc9\xcd\xbb \xe1"), "continuous")));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(poppler::linesOf(pages[0]), std::vector<std::string>{"ÇA ╔═╗ ß"});
}

TEST_F(Rendering, TheOffsetMovesTheTextButNotTheLabels) {
  Placement moved;
  moved.offsetX = 0.1;
  moved.offsetY = -0.05;
  const std::vector<poppler::Word> plain = poppler::words(pdfOf(printed(label("JOHN"), "avery-5160")));
  const std::vector<poppler::Word> shifted = poppler::words(pdfOf(printed(label("JOHN"), "avery-5160", moved)));
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_NEAR(shifted[0].xMin - plain[0].xMin, 0.1 * kPt, 0.05);
  EXPECT_NEAR(shifted[0].yMin - plain[0].yMin, -0.05 * kPt, 0.05);
}

TEST_F(Rendering, TheFontsAreEmbeddedOnceWhateverThePageCount) {
  const std::string codes = "\x1b" "E";
  const auto one = poppler::fonts(pdfOf(printed(label("PLAIN") + codes + label("BOLD"), "continuous")));
  const auto many = poppler::fonts(pdfOf(printed(labels(100) + codes + labels(100), "continuous")));
  std::vector<std::string> oneNames, manyNames;
  for (const poppler::Font& f : one) oneNames.push_back(f.name);
  for (const poppler::Font& f : many) {
    manyNames.push_back(f.name);
    EXPECT_TRUE(f.embedded) << f.name;
  }
  EXPECT_THAT(oneNames, testing::UnorderedElementsAre("DejaVuSansMono", "DejaVuSansMono-Bold"));
  EXPECT_THAT(manyNames, testing::UnorderedElementsAreArray(oneNames));
}

TEST_F(Rendering, AnOutputThatCannotBeWrittenIsAnError) {
  const Printed p = printed(label("JOHN"), "continuous");
  const emulator::Sink refusing = [](const unsigned char*, std::size_t) { return false; };
  EXPECT_THROW(renderer().writePdf(p.stock, p.placement, p.pages, refusing), emulator::RenderError);
  EXPECT_THROW(renderer().writePng(p.stock, p.placement, p.pages[0], 50, refusing), emulator::RenderError);
}

// ---- PNG pixels ----

// A page drawn as PNG and read back.
class Picture {
 public:
  Picture(const Printed& p, double dpi, const TempFolder& folder, const emulator::RenderOptions& options = {})
      : dpi_(dpi) {
    std::string png;
    static const Renderer renderer;
    renderer.writePng(p.stock, p.placement, p.pages.at(0), dpi, emulator_testing::into(png), options);
    folder.write("page.png", png);
    surface_ = cairo_image_surface_create_from_png(folder.file("page.png").c_str());
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // To be asserted before anything else is asked, as an error surface has no size and no pixels.
  bool read() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Pixels darker than mid-grey in the rectangle given in inches.
  int inkIn(double x0, double y0, double x1, double y1) const {
    // Cairo asks for a flush before a surface's memory is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const cairo_format_t format = cairo_image_surface_get_format(surface_);
    int dark = 0;
    // Inches are cut down to whole pixels and the far edge is left out: at 100 dpi, 0.5 to 1.5
    // covers rows 50 to 149. The far edges are held to the picture, but the near ones are not, so
    // x0 and y0 must not be negative.
    for (int y = static_cast<int>(y0 * dpi_); y < std::min(height(), static_cast<int>(y1 * dpi_)); ++y) {
      for (int x = static_cast<int>(x0 * dpi_); x < std::min(width(), static_cast<int>(x1 * dpi_)); ++x) {
        // Rows are found by the stride, since cairo may pad them beyond the width.
        const unsigned char* p = data + y * stride;
        // An A8 surface has one byte a pixel. In the other case a pixel is 32 bits and its lowest
        // byte, blue, stands for all three colours, which is enough for a grey picture.
        const int grey = format == CAIRO_FORMAT_A8 ? p[x] : (reinterpret_cast<const std::uint32_t*>(p)[x] & 0xff);
        if (grey < 128) ++dark;
      }
    }
    return dark;
  }

 private:
  double dpi_;
  cairo_surface_t* surface_ = nullptr;
};

TEST(PngPicture, ASheetHasInkInItsLabelsAndNoneBetweenThem) {
  TempFolder folder;
  std::string digits(80, 'W');
  emulator::RenderOptions cut;
  cut.fit = emulator::FitMode::kCut;
  const Picture page(printed(label(digits, "SECOND LINE"), "avery-5160"), 100, folder, cut);
  ASSERT_TRUE(page.read());
  EXPECT_EQ(page.width(), 850);
  EXPECT_EQ(page.height(), 1100);
  const double firstLine = 0.5 + 0.0625;
  // Inside the first label, along its first line.
  EXPECT_GT(page.inkIn(0.25, firstLine, 2.7, firstLine + 1.0 / 6), 500);
  // The line runs past the label's right edge: cut there, nothing in the gap or the next label.
  EXPECT_EQ(page.inkIn(2.80, 0.5, 3.5, 1.5), 0);
  // Above the first row of labels and below the label's text.
  EXPECT_EQ(page.inkIn(0, 0, 8.5, 0.5), 0);
  EXPECT_EQ(page.inkIn(0, firstLine + 2.0 / 6, 8.5, 11), 0);
}

// The sixth line of a continuous label has its baseline below the label's foot: left out,
// unless it is to be drawn past the edge as the head prints it onto the backing.
TEST(PngPicture, ALineBelowTheLabelsFootIsLeftOutUnlessDrawnPastTheEdge) {
  TempFolder folder;
  const std::string stream = "\r\n\r\n\r\n\r\n" + std::string(30, '#') + "\r\n" + std::string(30, '#') + "\r\n";
  const double fifthLine = 0.0625 + 4.0 / 6;
  const double sixthLine = 0.0625 + 5.0 / 6;
  const Picture fitted(printed(stream, "continuous"), 200, folder);
  ASSERT_TRUE(fitted.read());
  EXPECT_EQ(fitted.width(), 700);
  EXPECT_EQ(fitted.height(), 200);
  EXPECT_GT(fitted.inkIn(0, fifthLine, 3.5, sixthLine), 100);
  EXPECT_EQ(fitted.inkIn(0, sixthLine, 3.5, 1), 0);
  emulator::RenderOptions none;
  none.fit = emulator::FitMode::kNone;
  const Picture past(printed(stream, "continuous"), 200, folder, none);
  ASSERT_TRUE(past.read());
  EXPECT_GT(past.inkIn(0, sixthLine, 3.5, 15.0 / 16), 100);
  EXPECT_GT(past.inkIn(0, 15.0 / 16 + 0.005, 3.5, 1), 0) << "drawn on into the gap between two labels";
}

TEST(PngPicture, ALabelTallerThanWideHasItsLinesRunDownThePage) {
  TempFolder folder;
  const Picture page(printed(label("JOHN SMITH", "12 HIGH STREET"), "dymo-99010"), 150, folder);
  ASSERT_TRUE(page.read());
  const double width = 28 / 25.4;
  // The text's top is at the label's right edge; its two lines take a third of an inch.
  EXPECT_GT(page.inkIn(width - 1.0 / 6, 0, width, 1.5), 100);
  EXPECT_GT(page.inkIn(width - 2.0 / 6, 0, width - 1.0 / 6, 1.5), 100);
  EXPECT_EQ(page.inkIn(0, 0, width - 2.0 / 6 - 0.02, 3.5), 0);
}

}  // namespace

namespace {

using namespace std::string_literals;

// ---- Each code where poppler reads its text (pdftotext -bbox) ----

struct CodeCase {
  const char* name;
  emulator::PrinterModel model;
  std::string bytes;  // before the word ABCD
  double across;      // inches from the first column to the word
  double down;        // inches from the first line to the word's line
  double advance;     // inches a character
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }

class CodeTest : public Rendering, public testing::WithParamInterface<CodeCase> {
 protected:
  // The word ABCD printed plainly at the first line and column, as poppler reads it.
  poppler::Word reference() {
    static const poppler::Word word = poppler::words(pdfOf(printed("ABCD\r\n", "avery-l7160"))).at(0);
    return word;
  }
};

TEST_P(CodeTest, TheWordStandsWhereTheCodesPutIt) {
  const CodeCase& c = GetParam();
  emulator::RenderOptions exact;
  exact.fit = emulator::FitMode::kNone;
  const std::vector<poppler::Word> words =
      poppler::words(pdfOf(printed(c.bytes + "ABCD\r\n", "avery-l7160", {}, c.model), exact));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "ABCD");
  const poppler::Word plain = reference();
  EXPECT_NEAR(words[0].xMin - plain.xMin, c.across * kPt, 0.05);
  EXPECT_NEAR(words[0].yMin - plain.yMin, c.down * kPt, 0.05);
  EXPECT_NEAR(words[0].xMax - words[0].xMin, 4 * c.advance * kPt, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    NinePin, CodeTest,
    testing::Values(CodeCase{"Plain", k9, "", 0, 0, 0.1},
                    CodeCase{"DoubleWidth", k9, "\x1bW1", 0, 0, 0.2},
                    CodeCase{"DoubleWidthCondensed", k9, "\x0f\x1bW\x01", 0, 0, 7.0 / 60},
                    CodeCase{"DoubleWidthElite", k9, "\x1bM\x1bW1", 0, 0, 1.0 / 6},
                    CodeCase{"ShiftOut", k9, "\x0e", 0, 0, 0.2},
                    CodeCase{"MasterSelectCondensedElite", k9, "\x1b!\x05", 0, 0, 0.05},
                    CodeCase{"MasterSelectEmphasizedCondensedIsPica", k9, "\x1b!\x0c", 0, 0, 0.1},
                    CodeCase{"Tab", k9, "\t", 0.8, 0, 0.1},
                    CodeCase{"TabStop", k9, "\x1b" "D\x03\0\t"s, 0.3, 0, 0.1},
                    CodeCase{"Backspace", k9, "   \x08", 0.2, 0, 0.1},
                    CodeCase{"AbsolutePosition", k9, "\x1b$\x1e\0"s, 0.5, 0, 0.1},
                    CodeCase{"RelativePosition", k9, "\x1b$\x3c\0\x1b\\\xc4\xff"s, 0.5, 0, 0.1},
                    CodeCase{"LeftMargin", k9, "\x1bl\x05", 0.5, 0, 0.1},
                    CodeCase{"FeedAtOnce", k9, "\x1bJ\x24", 0, 1.0 / 6, 0.1},
                    CodeCase{"SpacingIn216ths", k9, "\x1b" "3\x12\n", 0, 1.0 / 12, 0.1},
                    CodeCase{"SpacingIn72nds", k9, "\x1b" "A\x06\n", 0, 1.0 / 12, 0.1},
                    CodeCase{"EighthInch", k9, "\x1b" "0\n", 0, 0.125, 0.1},
                    CodeCase{"SevenSeventySeconds", k9, "\x1b" "1\n", 0, 7.0 / 72, 0.1},
                    CodeCase{"SixthAgain", k9, "\x1b" "0\x1b" "2\n", 0, 1.0 / 6, 0.1},
                    CodeCase{"FormFeedInAShortForm", k9, "\x1b" "C\x02\x0c", 0, 2.0 / 6, 0.1},
                    CodeCase{"VerticalTab", k9, "\x1b" "B\x03\0\x0b"s, 0, 0.5, 0.1}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TwentyFourPin, CodeTest,
    testing::Values(CodeCase{"DoubleWidthCondensed", k24, "\x0f\x1bW\x01", 0, 0, 7.0 / 60},
                    CodeCase{"BoldCondensed", k24, "\x1b!\x0c", 0, 0, 7.0 / 120},
                    CodeCase{"Fifteen", k24, "\x1bg", 0, 0, 1.0 / 15},
                    CodeCase{"TabStopsOfThePicaTheyWereSetIn", k24, "\x1bM\t", 0.8, 0, 1.0 / 12},
                    CodeCase{"RelativePositionLetterQuality", k24, "\x1bx1\x1b$\x3c\0\x1b\\\xd3\xff"s, 0.75, 0, 0.1},
                    CodeCase{"FeedAtOnce", k24, "\x1bJ\x24", 0, 0.2, 0.1},
                    CodeCase{"SpacingIn180ths", k24, "\x1b" "3\x12\n", 0, 0.1, 0.1},
                    CodeCase{"SpacingIn60ths", k24, "\x1b" "A\x06\n", 0, 0.1, 0.1},
                    CodeCase{"NoSevenSeventySeconds", k24, "\x1b" "1\n", 0, 1.0 / 6, 0.1},
                    CodeCase{"FormFeedInLinesOfAnEighth", k24, "\x1b" "0\x1b" "C\x03\x0c", 0, 0.375, 0.1}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// ---- A print run on sheets, with lines too long for their labels ----

TEST_F(Rendering, APrintRunOnSheetsPutsEveryLabelAtItsOwnLabelsTopAndReportsTheLongLines) {
  emulator_testing::ProgramPrinter run;
  const std::string eighty(80, 'E');
  std::string longest;
  while (longest.size() < 255) longest += "LONGEST ";
  longest.resize(255);
  run.print({"ANN", "1 ROAD"});
  run.print({eighty, "EIGHTY ROAD"});
  run.print({"BOB", "2 ROAD"});
  run.print({longest, "LONG ROAD", "THIRD", "FOURTH"});
  run.print({"CAROL", "3 ROAD"});
  const Printed out = printed(run.bytes(), "avery-5160", {}, k9, run.starts());
  const std::string path = pdfOf(out);
  const std::vector<poppler::Word> words = poppler::words(path);
  const auto top = [&](const std::string& text) {
    const auto w = std::find_if(words.begin(), words.end(), [&](const poppler::Word& w) { return w.text == text; });
    EXPECT_NE(w, words.end()) << text;
    return w == words.end() ? std::pair{-1.0, -1.0} : std::pair{w->xMin, w->yMin};
  };
  const auto [annX, annY] = top("ANN");
  // The labels go across the sheet's first row, then down: each first line at its label's top.
  for (const auto& [name, slot] : {std::pair{"BOB", 2}, std::pair{"CAROL", 4}}) {
    const auto [x, y] = top(name);
    EXPECT_NEAR(x - annX, (slot % 3) * 2.78125 * kPt, 0.05) << name;
    EXPECT_NEAR(y - annY, (slot / 3) * 1.0 * kPt, 0.05) << name;
  }
  const auto [roadX, roadY] = top("EIGHTY");
  EXPECT_NEAR(roadY - annY, kPt / 3, 0.05) << "the 80-character line wrapped onto the free printer line below it";
  // The long lines narrowed to condensed elite and wrapped: the 80 characters without a blank
  // broken into two rows, all of them inside their label; the longest line's rows too, the
  // lowest of them cut at a whole character inside the label's edge.
  std::size_t es = 0;
  for (const poppler::Word& w : words) {
    const bool eighties = w.text.find("EEEE") != std::string::npos;
    if (!eighties && w.text.find("LONG") == std::string::npos) continue;
    const double left = eighties ? 0.15625 + 2.78125 : 0.15625;
    EXPECT_GE(w.xMin, left * kPt - 0.05) << w.text;
    EXPECT_LE(w.xMax, (left + 2.625) * kPt + 0.05) << w.text;
    if (eighties) es += w.text.size();
  }
  EXPECT_EQ(es, 80u) << "every character of the line of 80 is drawn, and the text holds each once";
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].label, 2);
  EXPECT_EQ(reports_[0].firstLine, eighty);
  EXPECT_NEAR(reports_[0].narrowedToCpi, 20, 0.05);
  EXPECT_EQ(reports_[0].linesAdded, 1);
  EXPECT_FALSE(reports_[0].cut);
  // The longest line's four printer lines and the three after them are seven rows, which fit
  // at the tightest spacing only with each row cut: every line is there, set closer.
  EXPECT_EQ(reports_[1].label, 4);
  EXPECT_TRUE(reports_[1].cut);
  EXPECT_EQ(reports_[1].linesLeftOut, 0);
  EXPECT_NEAR(reports_[1].linesPerInch, 7.5, 0.05);
  const auto info = poppler::info(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->subject, "5 labels, 2 narrowed, 1 wrapped, 1 cut, 1 with lines set closer");
  for (const char* line : {"THIRD", "FOURTH"}) {
    const auto [x, y] = top(line);
    EXPECT_NEAR(x - annX, 0, 0.05) << line;
    EXPECT_GT(y, annY + kPt) << line << " on its own label, not above it";
    EXPECT_LT(y, annY + 2 * kPt - 12 * 0.75) << line << " on its own label, not on the next";
  }
}

TEST_F(Rendering, ATallSheetLabelIsPrintedUpright) {
  const std::vector<poppler::Word> words = poppler::words(pdfOf(printed(label("JOHN SMITH", "HIGH"), "endisch-b200147a5")));
  ASSERT_EQ(words.size(), 3u);
  EXPECT_LT(words[0].yMin, words[2].yMin) << "the lines run down the page";
  EXPECT_NEAR(words[2].xMin, words[0].xMin, 0.05);
}

}  // namespace

namespace {

// ---- Pixels: bit images, double strike, underline, the fitted corner ----

TEST(PngPicture, BitImageDotsStandAtTheHeadsDotPositions) {
  TempFolder folder;
  // Two columns at 60 dpi: every other dot of the first, the lowest dot of the second.
  const Picture page(printed("\x1bK\x02\0\xaa\x01\r\n"s, "continuous"), 720, folder);
  ASSERT_TRUE(page.read());
  const double left = 1.0 / 16, top = 1.0 / 16, column = 1.0 / 60, row = 1.0 / 72;
  const auto dotInk = [&](int c, int r) {
    const double x = left + c * column, y = top + r * row;
    return page.inkIn(x + 0.2 * column, y + 0.2 * row, x + 0.8 * column, y + 0.8 * row);
  };
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(dotInk(0, r) > 0, r % 2 == 0) << "first column, dot " << r;
    EXPECT_EQ(dotInk(1, r) > 0, r == 7) << "second column, dot " << r;
  }
  EXPECT_EQ(page.inkIn(left + 2 * column, 0, 3.5, 1), 0);
}

TEST(PngPicture, TwentyFourDotImagesUseTheirFinerRows) {
  TempFolder folder;
  const Picture page(printed("\x1b*\x27\x01\0\x80\0\x01\r\n"s, "continuous", {}, emulator::PrinterModel::kTwentyFourPin),
                     720, folder);
  ASSERT_TRUE(page.read());
  const double left = 1.0 / 16, top = 1.0 / 16, row = 1.0 / 180;
  EXPECT_GT(page.inkIn(left, top, left + 1.0 / 240, top + 0.8 * row), 0);
  EXPECT_GT(page.inkIn(left, top + 23 * row + 0.1 * row, left + 1.0 / 240, top + 24 * row), 0);
  EXPECT_EQ(page.inkIn(left, top + 1.2 * row, 3.5, top + 22.8 * row), 0);
}

TEST(PngPicture, DoubleStrikeAndEmphasizedAreDarkerThanPlain) {
  TempFolder folder;
  const auto ink = [&](const std::string& codes) {
    const Picture page(printed(codes + "HHHHHHHH\r\n", "continuous"), 300, folder);
    return page.inkIn(0, 0, 3.5, 1);
  };
  const int plain = ink("");
  EXPECT_GT(ink("\x1bG"), plain * 11 / 10);
  EXPECT_GT(ink("\x1b" "E"), plain * 11 / 10);
}

TEST(PngPicture, UnderlineInksBelowTheBaseline) {
  TempFolder folder;
  const double below = 1.0 / 16 + 0.75 / 6 + 0.01;
  const Picture plain(printed("ACE ACE\r\n", "continuous"), 300, folder);
  const Picture underlined(printed("\x1b-1" "ACE ACE\r\n", "continuous"), 300, folder);
  EXPECT_EQ(plain.inkIn(0.0625, below, 0.8, below + 0.03), 0);
  EXPECT_GT(underlined.inkIn(0.0625, below, 0.8, below + 0.03), 300) << "under the spaces too";
}

TEST(PngPicture, AnOutlinedPreviewMarksEachFittedLabelInItsCorner) {
  TempFolder folder;
  emulator::RenderOptions preview;
  preview.outlines = true;
  const Picture page(printed(label("SHORT") + label(std::string(40, 'W')), "avery-5160"), 100, folder, preview);
  ASSERT_TRUE(page.read());
  const double corner = 0.05;
  const auto cornerInk = [&](int slot) {
    const double right = 0.15625 + slot * 2.78125 + 2.625;
    return page.inkIn(right - corner - 0.02, 0.5 + 0.005, right - 0.02, 0.5 + corner);
  };
  EXPECT_EQ(cornerInk(0), 0);
  EXPECT_GT(cornerInk(1), 0);
}

}  // namespace
