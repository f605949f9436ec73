// Where the printed lines go: labels of a print run on sheets, pages handed out as the head
// leaves them, a TAGWELL stream told from any other, and lines fitted into their labels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/label_fit.h"
#include "emulator/label_starts.h"
#include "emulator/page_layout.h"
#include "tests/unit/emulator/emulator_fixture.h"

namespace {

using emulator::FitMode;
using emulator::Page;
using emulator::Placement;
using emulator_testing::printed;
using emulator_testing::ProgramPrinter;

constexpr std::int64_t kLine = emulator::kLineFeedUnits;

std::string repeated(const std::string& text, std::size_t length) {
  std::string out;
  while (out.size() < length) out += text;
  out.resize(length);
  return out;
}

// Where each label's first glyph stands: page, slot on it, and line below the label's top.
struct FirstLine {
  std::int64_t page;
  int slot;
  std::int64_t y;
  char32_t character;
  bool operator==(const FirstLine&) const = default;
};
void PrintTo(const FirstLine& f, std::ostream* out) {
  *out << "page " << f.page << " slot " << f.slot << " y " << f.y << " '" << static_cast<char>(f.character) << "'";
}

std::vector<FirstLine> firstLines(const std::vector<Page>& pages) {
  std::vector<FirstLine> found;
  for (const Page& page : pages) {
    for (const emulator::LabelText& label : page.labels) {
      if (!label.glyphs.empty()) found.push_back({page.number, label.slot, label.glyphs[0].y, label.glyphs[0].character});
    }
  }
  return found;
}

// Three labels; the first has a line of 80 characters, which takes a second printer line.
ProgramPrinter threeLabels() {
  ProgramPrinter printer;
  printer.print({repeated("A", 80), "STREET", "TOWN", "STATE"});
  printer.print({"BOB", "ROAD"});
  printer.print({"CAROL"});
  return printer;
}

struct RunCase {
  const char* name;
  const char* stock;
  bool marks;
  std::vector<FirstLine> firstLines;
};
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class PrintRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(PrintRunTest, EachLabelStartsWhereItsStockPutsIt) {
  const ProgramPrinter run = threeLabels();
  const std::vector<std::size_t> none;
  const auto out = printed(run.bytes(), GetParam().stock, {}, emulator::PrinterModel::kNinePin,
                           GetParam().marks ? run.starts() : none);
  EXPECT_EQ(firstLines(out.pages), GetParam().firstLines);
}

INSTANTIATE_TEST_SUITE_P(
    Stock, PrintRunTest,
    testing::Values(
        // Each label of the run on a sheet label of its own, at its top.
        RunCase{"SheetWithLabelStarts", "avery-5160", true, {{0, 0, 0, U'A'}, {0, 1, 0, U'B'}, {0, 2, 0, U'C'}}},
        // A stream without them runs on as on the printer's paper: a line lower each.
        RunCase{"SheetWithout", "avery-5160", false, {{0, 0, 0, U'A'}, {0, 1, kLine, U'B'}, {0, 2, kLine, U'C'}}},
        // On the roll too each marked label starts a label of its own, a page each.
        RunCase{"ContinuousWithLabelStarts", "continuous", true, {{0, 0, 0, U'A'}, {1, 0, 0, U'B'}, {2, 0, 0, U'C'}}},
        // Without marks the roll drifts as the real printer's paper does.
        RunCase{"ContinuousWithout", "continuous", false, {{0, 0, 0, U'A'}, {1, 0, kLine, U'B'}, {2, 0, kLine, U'C'}}},
        // A thermal printer's labels are placed one a page, as sheets are.
        RunCase{"ThermalLabels", "dymo-99010", true, {{0, 0, 0, U'A'}, {1, 0, 0, U'B'}, {2, 0, 0, U'C'}}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(PageLayout, CodesBeforeTheFirstLabelUseNoLabelUp) {
  ProgramPrinter run;
  run.codes("\x1b" "E");
  run.codes("\x07");
  run.print({"ANN"});
  run.print({"BOB"});
  Placement placement;
  placement.start = 29;
  const auto out = printed(run.bytes(), "avery-5160", placement, emulator::PrinterModel::kNinePin, run.starts());
  EXPECT_EQ(firstLines(out.pages), (std::vector<FirstLine>{{0, 28, 0, U'A'}, {0, 29, 0, U'B'}}));
}

TEST(PageLayout, AnEmptyLabelOfARunStillTakesItsLabel) {
  ProgramPrinter run;
  run.print({"ANN"});
  run.print({});
  run.print({"CAROL"});
  const auto out = printed(run.bytes(), "avery-5160", {}, emulator::PrinterModel::kNinePin, run.starts());
  EXPECT_EQ(firstLines(out.pages), (std::vector<FirstLine>{{0, 0, 0, U'A'}, {0, 2, 0, U'C'}}));
}

// The pages handed out while the stream is read, before its end.
std::vector<std::int64_t> pagesOutBeforeTheEnd(const std::string& stream, const std::string& stock) {
  std::vector<std::int64_t> numbers;
  emulator::EmulatedPrinter printer(emulator_testing::stockNamed(stock), {}, emulator::PrinterModel::kNinePin,
                                    [&](Page&& page) { numbers.push_back(page.number); });
  printer.feed({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()});
  return numbers;
}

TEST(PageLayout, APageGoesOutAsSoonAsTheHeadHasLeftIt) {
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += emulator_testing::label("NAME " + std::to_string(i));
  EXPECT_THAT(pagesOutBeforeTheEnd(thirty, "avery-5160"), testing::ElementsAre(0));
  EXPECT_THAT(pagesOutBeforeTheEnd(thirty.substr(0, thirty.size() - 2), "avery-5160"), testing::IsEmpty())
      << "the head is still on the first sheet's last label";
  EXPECT_THAT(pagesOutBeforeTheEnd(emulator_testing::label("A") + emulator_testing::label("B") + "C", "continuous"),
              testing::ElementsAre(0, 1));
}

TEST(PageLayout, BlankPagesOnlyBetweenPagesWithText) {
  const auto out = printed("A\x0c\x0c" "B\r\n\x0c\x0c\x0c", "continuous");
  ASSERT_EQ(out.pages.size(), 3u);
  EXPECT_EQ(out.pages[0].labels.size(), 1u);
  EXPECT_TRUE(out.pages[1].labels.empty());
  EXPECT_EQ(out.pages[2].labels.size(), 1u);
  const auto nothing = printed("\r\n\x1b" "E\x0c", "avery-5160");
  ASSERT_EQ(nothing.pages.size(), 1u) << "a picture is always a page of the stock";
  EXPECT_TRUE(nothing.pages[0].labels.empty());
}

TEST(PageLayout, ACutHandsOutTheHeadsPageAndTheRestComesOnAPageOfItsOwn) {
  std::vector<Page> out;
  emulator::EmulatedPrinter printer(emulator_testing::stockNamed("continuous"), {}, emulator::PrinterModel::kNinePin,
                                    [&](Page&& page) { out.push_back(std::move(page)); });
  const std::string first = "JOHN\r\nSMI";
  const std::string rest = "TH\r\n";
  printer.feed({reinterpret_cast<const std::uint8_t*>(first.data()), first.size()});
  printer.cut();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].labels.at(0).glyphs.size(), 7u);
  printer.feed({reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()});
  printer.finish();
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[1].labels.at(0).glyphs.size(), 2u);
  EXPECT_EQ(out[1].labels[0].glyphs[0].y, kLine) << "where it printed on its label";
}

// ---- A TAGWELL stream told from any other ----

struct StreamKind {
  const char* name;
  std::function<ProgramPrinter()> run;  // the program's bytes and where its labels began
  std::string extra;                    // bytes after them
  bool tagwell;
};
void PrintTo(const StreamKind& c, std::ostream* out) { *out << c.name; }

class LabelStartsTest : public testing::TestWithParam<StreamKind> {};

TEST_P(LabelStartsTest, TellsWhoseStreamItIsAndWhereItsLabelsStart) {
  const ProgramPrinter run = GetParam().run();
  const std::string stream = run.bytes() + GetParam().extra;
  std::vector<std::uint64_t> toldWhole, toldByteByByte;
  emulator::LabelStartFinder whole([&](std::uint64_t at) { toldWhole.push_back(at); });
  whole.feed({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()});
  std::uint64_t fed = 0;
  emulator::LabelStartFinder byteByByte([&](std::uint64_t at) {
    toldByteByByte.push_back(at);
    EXPECT_EQ(at, fed + 1) << "told with the last byte of the label before";
  });
  for (const char c : stream) {
    byteByByte.feed({reinterpret_cast<const std::uint8_t*>(&c), 1});
    ++fed;
  }
  ASSERT_EQ(whole.finish(), GetParam().tagwell);
  EXPECT_EQ(byteByByte.finish(), GetParam().tagwell);
  if (!GetParam().tagwell) return;
  // The later labels' starts, and the end of the last label.
  std::vector<std::uint64_t> expected(run.starts().begin() + 1, run.starts().end());
  expected.push_back(run.bytes().size());
  EXPECT_EQ(toldWhole, expected);
  EXPECT_EQ(toldByteByByte, expected);
  EXPECT_EQ(whole.labels(), run.starts().size());
}

ProgramPrinter labelsOf(const std::vector<std::vector<std::string>>& labels, const std::string& codes = "") {
  ProgramPrinter printer;
  if (!codes.empty()) printer.codes(codes);
  for (const auto& lines : labels) printer.print(lines);
  return printer;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LabelStartsTest,
    testing::Values(
        StreamKind{"PlainLabels", [] { return labelsOf({{"ANN", "1 ROAD"}, {"BOB"}, {"CAROL", "", "", "TOWN"}}); }, "", true},
        StreamKind{"EightyCharacterLines", [] { return labelsOf({{repeated("A", 80)}, {"B", repeated("C", 80)}}); }, "", true},
        StreamKind{"FullLengthLines", [] { return labelsOf({{repeated("ABC", 255), "X", "Y", repeated("Z", 160)}, {"B"}}); },
                   "", true},
        StreamKind{"EmptyLabels", [] { return labelsOf({{}, {}}); }, "", true},
        StreamKind{"CodesBeforeAShortFirstLine", [] { return labelsOf({{"ANN"}, {"BOB"}}, "\x1b" "E"); }, "", true},
        StreamKind{"CodesBeforeAFirstLineTooLongForTheRest",
                   [] { return labelsOf({{repeated("A", 79)}, {"BOB"}}, "\x1b" "E\x1bM"); }, "", true},
        StreamKind{"CodesBeforeAnEmptyFirstLine", [] { return labelsOf({{"", "ROAD"}, {"BOB"}}, "\x1b" "4\x0f"); }, "", true},
        StreamKind{"CodesAfterTheLastLabel", [] { return labelsOf({{"ANN"}}); }, "\x1b@\x07", true},
        StreamKind{"LinesOfAnotherProgram", [] { return ProgramPrinter(); }, "HELLO\r\nWORLD\r\n", false},
        StreamKind{"NothingAtAll", [] { return ProgramPrinter(); }, "", false},
        StreamKind{"ALabelCutShort", [] { return labelsOf({{"ANN"}}); }, "BOB\r\n", false},
        StreamKind{"TextWhereTheEmptyLinesGo", [] { return ProgramPrinter(); }, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n", false},
        StreamKind{"ALineFeedOfItsOwn", [] { return labelsOf({{"ANN"}}); }, "\n", false},
        StreamKind{"AReturnWithoutItsLineFeed", [] { return labelsOf({{"ANN"}}); }, "X\rY", false},
        StreamKind{"ALineLongerThanThePrinters", [] { return ProgramPrinter(); },
                   repeated("A", 81) + "\r\n\r\n\r\n\r\n\r\n\r\n", false}),
    [](const testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

// ---- Lines fitted into their labels ----

// What a fitted label draws, row by row from the top: each row's text from left to right
// (blanks between words kept, those at the ends dropped), its top and the right end of its ink.
struct Row {
  double top;
  std::string text;
  double right;
  double height;
};
std::vector<Row> rowsOf(const emulator::FittedLabel& fitted) {
  std::vector<const emulator::PlacedGlyph*> glyphs;
  for (const emulator::PlacedGlyph& g : fitted.glyphs) glyphs.push_back(&g);
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto* a, const auto* b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  std::vector<Row> rows;
  for (const emulator::PlacedGlyph* g : glyphs) {
    if (rows.empty() || rows.back().top != g->y) rows.push_back({g->y, "", 0, g->height / emulator::kLinesPerInch});
    rows.back().text += static_cast<char>(g->glyph->character);
    if (g->glyph->character != U' ') rows.back().right = std::max(rows.back().right, g->x + g->advance);
  }
  for (Row& row : rows) {
    row.text.erase(row.text.find_last_not_of(' ') + 1);
    row.text.erase(0, row.text.find_first_not_of(' '));
  }
  return rows;
}

// The label's rows stand one below the other inside it, none over another, and no character
// reaches past its edges.
void expectInside(const std::vector<Row>& rows, const emulator::TextFrame& frame) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LE(rows[i].right, frame.across + 1e-9) << rows[i].text;
    EXPECT_LE(rows[i].top + rows[i].height, frame.down + 1e-9) << rows[i].text;
    if (i > 0) {
      EXPECT_GE(rows[i].top, rows[i - 1].top + rows[i - 1].height - 1e-9) << rows[i].text;
    }
  }
}

struct FitCase {
  const char* name;
  const char* stock;
  std::string codes;
  std::string line;
  FitMode mode;
  double narrowedToCpi;  // 0: not narrowed
  int linesAdded;        // the rows a wrapped line took besides its own
  bool cut;
  bool pastEdge;
};
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, NarrowsWrapsCutsOrLeavesTheLineAndSaysSo) {
  const FitCase& c = GetParam();
  const auto out = printed(c.codes + emulator_testing::label(c.line, "SECOND"), c.stock);
  const emulator::TextFrame frame = emulator::textFrame(out.stock, out.placement);
  const emulator::FittedLabel fitted = emulator::fitLabel(out.pages.at(0).labels.at(0), frame, c.mode);
  const bool reported = c.narrowedToCpi > 0 || c.linesAdded > 0 || c.cut || c.pastEdge;
  ASSERT_EQ(fitted.report.has_value(), reported);
  EXPECT_FALSE(fitted.clip) << "no character reaches past the edge to be clipped there";
  const std::vector<Row> rows = rowsOf(fitted);
  ASSERT_EQ(rows.size(), 2u + c.linesAdded);
  EXPECT_EQ(rows.back().text, "SECOND");
  if (c.mode != FitMode::kNone) expectInside(rows, frame);
  // Every character of the line is drawn, on its rows, unless it was cut.
  std::string drawn;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) drawn += (i == 0 ? "" : " ") + rows[i].text;
  const std::string whole = c.line.substr(0, c.line.find_last_not_of(' ') + 1);
  if (c.cut) {
    EXPECT_LT(drawn.size(), whole.size());
    EXPECT_EQ(whole.substr(0, drawn.size()), drawn) << "cut at a whole character";
    EXPECT_GT(rows[0].right, frame.across - rows[0].right / static_cast<double>(drawn.size()) * 1.01)
        << "cut at the last character that fits";
  } else if (c.linesAdded == 0) {
    EXPECT_EQ(drawn, whole);
  }
  if (!reported) {
    EXPECT_LE(rows[0].right, frame.rightLimit + 1e-9);
    return;
  }
  EXPECT_NEAR(fitted.report->narrowedToCpi, c.narrowedToCpi, 0.05);
  EXPECT_EQ(fitted.report->linesAdded, c.linesAdded);
  EXPECT_EQ(fitted.report->linesWrapped, c.linesAdded > 0 ? 1 : 0);
  EXPECT_EQ(fitted.report->cut, c.cut);
  EXPECT_EQ(fitted.report->pastEdge, c.pastEdge);
  EXPECT_EQ(fitted.report->label, 1);
  if (c.narrowedToCpi > 0 && !c.cut && c.linesAdded == 0) {
    EXPECT_NEAR(rows[0].right, frame.rightLimit, 1e-9) << "narrowed just enough";
  }
  // The second line fits: it keeps its pitch.
  for (const emulator::PlacedGlyph& g : fitted.glyphs) {
    if (g.glyph->character == U'S') {
      EXPECT_DOUBLE_EQ(g.advance, g.glyph->advance / double{emulator::kUnitsPerInch});
    }
  }
}

std::string words(std::size_t length) { return repeated("WORD ", length); }

INSTANTIATE_TEST_SUITE_P(
    Lines, FitTest,
    testing::Values(
        // An avery-5160 label holds 25 pica columns within its markup margins, 50 at 20 cpi.
        FitCase{"FitsAsItIs", "avery-5160", "", repeated("A", 25), FitMode::kNarrow, 0, 0, false, false},
        FitCase{"NarrowedToFit", "avery-5160", "", "2300 Washington Blvd, Apt 23", FitMode::kNarrow, 11.2, 0, false,
                false},
        FitCase{"NarrowedToCondensedEliteThenWrappedAtABlank", "avery-5160", "", words(80), FitMode::kNarrow, 20, 1,
                false, false},
        FitCase{"AWordLongerThanTheLabelIsBrokenRatherThanCut", "avery-5160", "", repeated("A", 80), FitMode::kNarrow,
                20, 1, false, false},
        FitCase{"CondensedEliteIsNotNarrowedFurtherButWrapped", "avery-5160", "\x1bM\x0f", words(60),
                FitMode::kNarrow, 0, 1, false, false},
        FitCase{"DoubleWidthNarrowedToo", "avery-5160", "\x1bW1", repeated("A", 15), FitMode::kNarrow, 6, 0, false,
                false},
        FitCase{"ATrailingSpaceNeedsNoRoom", "avery-5160", "", repeated("A", 25) + "   ", FitMode::kNarrow, 0, 0, false,
                false},
        FitCase{"CutAtTheExactPitch", "avery-5160", "", "2300 Washington Blvd, Apt 23", FitMode::kCut, 0, 0, true,
                false},
        FitCase{"UpToTheMarginIsNotCut", "avery-5160", "", repeated("A", 25), FitMode::kCut, 0, 0, false, false},
        FitCase{"DrawnPastTheEdge", "avery-5160", "", "2300 Washington Blvd, Apt 23", FitMode::kNone, 0, 0, false,
                true},
        FitCase{"OnContinuousStockToo", "continuous", "", repeated("A", 40), FitMode::kNarrow, 11.9, 0, false, false},
        FitCase{"WrappedOnContinuousStock", "continuous", "", words(80), FitMode::kNarrow, 20, 1, false, false}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// A label of the program's print run, and its text fitted, which points into it.
struct Fitted {
  emulator_testing::Printed printed;
  emulator::TextFrame frame;
  emulator::FittedLabel label;
};
std::unique_ptr<Fitted> fittedLabel(const std::vector<std::string>& lines, const std::string& stock) {
  ProgramPrinter run;
  run.print(lines);
  auto fitted = std::make_unique<Fitted>();
  fitted->printed = printed(run.bytes(), stock, {}, emulator::PrinterModel::kNinePin, run.starts());
  fitted->frame = emulator::textFrame(fitted->printed.stock, fitted->printed.placement);
  fitted->label = emulator::fitLabel(fitted->printed.pages.at(0).labels.at(0), fitted->frame, FitMode::kNarrow);
  return fitted;
}

TEST(LabelFit, ALongStreetLineWrapsAtABlankAndTheLinesBelowMoveDown) {
  const std::string street = "Building 7, Suite 1450, Riverside Technology Park, 2100 Innovation Drive East";
  const auto label = fittedLabel({"PAT LEE", street, "SPRINGFIELD IL 62701", "USA"}, "avery-5160");
  const emulator::TextFrame& frame = label->frame;
  const emulator::FittedLabel& fitted = label->label;
  const std::vector<Row> rows = rowsOf(fitted);
  std::vector<std::string> texts;
  for (const Row& row : rows) texts.push_back(row.text);
  EXPECT_THAT(texts, testing::ElementsAre("PAT LEE", "Building 7, Suite 1450, Riverside Technology Park,",
                                          "2100 Innovation Drive East", "SPRINGFIELD IL 62701", "USA"));
  expectInside(rows, frame);
  EXPECT_NEAR(rows[4].top - rows[0].top, 4.0 / emulator::kLinesPerInch, 1e-9) << "the label's free line took the row";
  EXPECT_NEAR(rows[2].top - rows[1].top, 1.0 / emulator::kLinesPerInch, 1e-9);
  ASSERT_TRUE(fitted.report.has_value());
  EXPECT_EQ(fitted.report->describe(),
            "label 1 (\"PAT LEE\"): narrowed to 20.0 characters an inch; 1 line wrapped onto 1 more line");
}

// The only line of a label, printed on its fifth line and wrapped: its second row is set
// closer to stay inside the label, as the rows of several lines are.
TEST(LabelFit, ALoneLineWrappedNearTheFootIsSetCloserToStayInside) {
  const auto out = printed("\r\n\r\n\r\n\r\n" + words(75) + "\r\n", "avery-5160");
  const emulator::TextFrame frame = emulator::textFrame(out.stock, out.placement);
  const emulator::FittedLabel fitted = emulator::fitLabel(out.pages.at(0).labels.at(0), frame, FitMode::kNarrow);
  const std::vector<Row> rows = rowsOf(fitted);
  ASSERT_EQ(rows.size(), 2u);
  expectInside(rows, frame);
  ASSERT_TRUE(fitted.report.has_value());
  EXPECT_NEAR(fitted.report->linesPerInch, 7.4, 0.05);
  EXPECT_FALSE(fitted.report->cut);
}

struct WrapCase {
  const char* name;
  std::string line;
  std::vector<std::string> rows;  // as they read, the label's other line after them
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksAtTheLastBlankThatFitsAndStartsEachRowUnderTheFirst) {
  const auto label = fittedLabel({GetParam().line, "NEXT"}, "avery-5160");
  const emulator::FittedLabel& fitted = label->label;
  std::vector<std::string> texts;
  for (const Row& row : rowsOf(fitted)) texts.push_back(row.text);
  std::vector<std::string> wanted = GetParam().rows;
  wanted.push_back("NEXT");
  EXPECT_EQ(texts, wanted);
  // Each wrapped row's first character stands under the line's first.
  std::map<double, double> firstX;
  for (const emulator::PlacedGlyph& g : fitted.glyphs) {
    if (g.glyph->character != U' ' && !firstX.contains(g.y)) firstX[g.y] = g.x;
  }
  ASSERT_EQ(firstX.size(), wanted.size());
  firstX.erase(std::prev(firstX.end()));  // NEXT, a line of its own
  for (const auto& [y, x] : firstX) EXPECT_NEAR(x, firstX.begin()->second, 1e-9) << y;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrapTest,
    testing::Values(
        // 50 characters a row at 20 cpi.
        WrapCase{"AtTheLastBlankThatFits", words(60), {words(49), words(60).substr(50, 9)}},
        WrapCase{"AWordLongerThanARowFillsTheRowItStartsOn", "ANN " + repeated("E", 76),
                 {"ANN " + repeated("E", 46), repeated("E", 30)}},
        WrapCase{"BlanksBeforeTheLineAreNoBreak", "    " + words(60),
                 {words(60).substr(0, 44), words(60).substr(45, 14)}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

struct CrowdCase {
  const char* name;
  std::vector<std::string> lines;
  int linesWrapped;
  int linesAdded;
  double linesPerInch;  // 0: the lines keep their spacing
  bool cut;
  int linesLeftOut;
  std::string lastRowStart;  // the last line kept, or as much of it as is drawn
};
void PrintTo(const CrowdCase& c, std::ostream* out) { *out << c.name; }

class CrowdTest : public testing::TestWithParam<CrowdCase> {};

TEST_P(CrowdTest, WrappedRowsTakeTheFreeLinesThenCloserSpacingThenACut) {
  const CrowdCase& c = GetParam();
  const auto label = fittedLabel(c.lines, "avery-5160");
  const emulator::TextFrame& frame = label->frame;
  const emulator::FittedLabel& fitted = label->label;
  const std::vector<Row> rows = rowsOf(fitted);
  expectInside(rows, frame);
  ASSERT_TRUE(fitted.report.has_value());
  EXPECT_EQ(fitted.report->linesWrapped, c.linesWrapped);
  EXPECT_EQ(fitted.report->linesAdded, c.linesAdded);
  EXPECT_NEAR(fitted.report->linesPerInch, c.linesPerInch, 0.05);
  EXPECT_EQ(fitted.report->cut, c.cut);
  EXPECT_EQ(fitted.report->linesLeftOut, c.linesLeftOut);
  if (c.linesPerInch > 0) {
    EXPECT_GE(c.linesPerInch, emulator::kLinesPerInch);
    EXPECT_LE(c.linesPerInch, emulator::kTightestLinesPerInch);
    EXPECT_NEAR(rows[1].top - rows[0].top, 1 / c.linesPerInch, 0.01);
  }
  EXPECT_THAT(rows.back().text, testing::StartsWith(c.lastRowStart)) << "the last line is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, CrowdTest,
    testing::Values(
        // 50 characters a row at 20 cpi; five rows at six lines an inch, seven at eight.
        CrowdCase{"OneWrapFitsInTheFreeLine", {"A", words(75), "C", "D"}, 1, 1, 0, false, 0, "D"},
        CrowdCase{"TwoWrapsSetTheLinesCloser", {"A", words(75), words(75), "D"}, 2, 2, 6.4, false, 0, "D"},
        CrowdCase{"ThreeWrapsAtTheTightest", {words(75), words(75), words(75), "D"}, 3, 3, 7.5, false, 0, "D"},
        // Four would need eight rows: the lowest wrapped line gives its row back and is cut.
        CrowdCase{"FourWrapsTooMany", {words(75), words(75), words(75), words(75)}, 3, 3, 7.5, true, 0, words(50)},
        // A line of 255 characters takes four printer lines, which put the two lines after it
        // below the label's foot: seven rows, which fit at the tightest spacing once no line
        // is wrapped, and so with the long rows cut.
        CrowdCase{"LinesBelowTheFootComeInSetCloser", {words(255), "LONG ROAD", "THIRD", "FOURTH"}, 0, 0, 7.5, true, 0,
                  "FOURTH"},
        // Ten rows: the lowest three, which do not fit even so, are left out and said.
        CrowdCase{"WhatStillDoesNotFitIsLeftOutAndSaid", {words(255), words(255), "THIRD", "FOURTH"}, 0, 0, 7.5, true,
                  3, "WORD"}),
    [](const testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

TEST(FitReport, NamesTheLabelItsFirstLineAndWhatHappened) {
  ProgramPrinter run;
  run.print({"ANN"});
  run.print({"  2300 Washington Blvd, Apt 23 ", "SPRINGFIELD"});
  run.print({repeated("ABC ", 255), "SECOND", "THIRD", "FOURTH"});
  const auto out = printed(run.bytes(), "avery-5160", {}, emulator::PrinterModel::kNinePin, run.starts());
  const emulator::TextFrame frame = emulator::textFrame(out.stock, out.placement);
  std::vector<std::string> said;
  emulator::FitCounts counts;
  counts.labels = 3;
  for (const emulator::LabelText& label : out.pages.at(0).labels) {
    if (const auto report = emulator::fitLabel(label, frame, FitMode::kNarrow).report) {
      said.push_back(report->describe());
      counts.add(*report);
    }
  }
  EXPECT_THAT(said, testing::ElementsAre(
                        "label 2 (\"2300 Washington Blvd, Apt 23\"): narrowed to 12.0 characters an inch",
                        "label 3 (\"" + repeated("ABC ", 79) + "\"): narrowed to 20.0 characters an inch; lines set "
                                                              "closer, at 7.5 lines an inch; cut at the label's edge"));
  EXPECT_EQ(counts.summary(), "3 labels, 2 narrowed, none wrapped, 1 cut, 1 with lines set closer");
}

TEST(FitCounts, ReadAsPlainWords) {
  emulator::FitCounts counts;
  counts.labels = 100000;
  EXPECT_EQ(counts.summary(), "100000 labels, none narrowed, none wrapped, none cut");
  emulator::FitReport narrowed;
  narrowed.narrowedToCpi = 12;
  emulator::FitReport wrapped = narrowed;
  wrapped.linesWrapped = 2;
  wrapped.linesAdded = 3;
  emulator::FitReport pastEdge;
  pastEdge.pastEdge = true;
  for (const auto* r : {&narrowed, &wrapped, &wrapped, &pastEdge}) counts.add(*r);
  EXPECT_EQ(counts.summary(), "100000 labels, 3 narrowed, 2 wrapped, none cut, 1 printed past the edge");
  emulator::FitReport crowded;
  crowded.linesPerInch = 8;
  crowded.cut = true;
  crowded.linesLeftOut = 2;
  counts.add(crowded);
  EXPECT_EQ(counts.summary(), "100000 labels, 3 narrowed, 2 wrapped, 1 cut, 1 with lines set closer, 1 with lines "
                              "left out, 1 printed past the edge");
  EXPECT_EQ(crowded.describe(), "label 0 (\"\"): lines set closer, at 8.0 lines an inch; cut at the label's edge; "
                                "2 lines below the label left out");
  emulator::FitCounts one;
  one.labels = 1;
  EXPECT_EQ(one.summary(), "1 label, none narrowed, none wrapped, none cut");
}

}  // namespace
