#pragma once
// Fitting a label's text into the label: a line too wide is narrowed (as condensed narrows the
// characters, never below condensed elite); a line that still does not fit is wrapped at a
// blank onto lines of the label below it, the later lines moved down into the label's free
// room and, where that is short, all of them set closer (down to eight lines an inch), as
// they are for lines printed below the label's foot; only what then still does not fit is
// cut, at the last whole character inside the label's edge, and only lines that do not fit
// even so are left out, rather than drawn on the next label. Each label whose text was
// changed so is reported, in the program's words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/page_layout.h"
#include "emulator/stock.h"

namespace emulator {

enum class FitMode {
  kNarrow,  // narrowed down to condensed elite, then wrapped, then cut at the edge (the default)
  kCut,     // the exact pitches, cut at the last whole character inside the label's edge
  kNone,    // the exact pitches, drawn past the edge as a real head prints onto the backing
};

// "narrow", "cut" or "none".
std::optional<FitMode> parseFit(std::string_view text);

// Where a label's text goes, in inches of the frame its lines run in (turned with the label
// when it is fed lengthwise).
struct TextFrame {
  double left = 0, top = 0;     // the first column's and the first line's corner
  double across = 0, down = 0;  // the label's edges
  double rightLimit = 0;        // where its markup margin begins on the right
};
TextFrame textFrame(const Stock& stock, const Placement& placement);

// A glyph as it is drawn: in inches of the text frame.
struct PlacedGlyph {
  double x = 0, y = 0;  // the left of its cell and the top of its line
  double advance = 0;
  double height = 1;    // the share of its printed height it keeps (below 1 where lines were set closer)
  const Glyph* glyph = nullptr;  // the character and its style
};

// The tightest spacing wrapped lines are set at: ESC 0's eighth of an inch.
inline constexpr double kTightestLinesPerInch = 8;

struct FitReport {
  std::int64_t label = 0;   // from 1, as LabelText::number
  std::string firstLine;    // UTF-8, as printed
  double narrowedToCpi = 0;  // the narrowest pitch a line was narrowed to; 0 when none was
  int linesWrapped = 0;      // lines wrapped at a blank onto lines below them
  int linesAdded = 0;        // the lines those took besides their own
  double linesPerInch = 0;   // the spacing the label's lines were set closer to; 0 when they kept theirs
  bool cut = false;          // text cut at the label's edge
  bool pastEdge = false;     // drawn past the edge (with kNone)
  int linesLeftOut = 0;      // lines below the label's foot
  // "label 3 (\"2300 WASHINGTON BLVD, APT 23\"): narrowed to 12.1 characters an inch"
  std::string describe() const;
};

struct FittedLabel {
  std::vector<PlacedGlyph> glyphs;  // those to draw; the label's own glyphs stay where they are
  bool clip = false;                // drawn within the label's outline: some of it reaches past
  std::optional<FitReport> report;  // when the text was narrowed, cut, left out or past the edge
};

FittedLabel fitLabel(const LabelText& label, const TextFrame& frame, FitMode mode);

// The labels of a document and what was done to fit them, each label counted once in each
// kind that happened to it.
struct FitCounts {
  std::int64_t labels = 0;
  std::int64_t narrowed = 0, wrapped = 0, closer = 0, cut = 0, leftOut = 0, pastEdge = 0;
  void add(const FitReport& report);
  // The line for the PDF's document information, in plain words: "30 labels, 2 narrowed,
  // 1 wrapped, none cut", then ", 1 with lines set closer", ", 1 with lines left out" or
  // ", 1 printed past the edge" where there were such.
  std::string summary() const;
};

}  // namespace emulator
