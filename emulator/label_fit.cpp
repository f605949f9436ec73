#include "emulator/label_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

#include "console/code_page.h"

namespace emulator {

namespace {

// The baseline sits three quarters down a line of 1/6 inch (see renderer.cpp).
constexpr double kBaselineDown = 0.75 / kLinesPerInch;
// A line's end within this of an edge is taken as at it (the templates' rounded figures).
constexpr double kTolerance = 1e-6;

double inchesAcross(std::int64_t units) { return static_cast<double>(units) / kUnitsPerInch; }
double inchesDown(std::int64_t units) { return static_cast<double>(units) / kFeedUnitsPerInch; }

std::string cpiText(double cpi) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", cpi);
  return text;
}

// "1 line", "2 lines".
std::string counted(std::int64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The line's text as it reads from left to right, without the blanks around it.
std::string lineText(std::span<const Glyph* const> glyphs) {
  std::vector<const Glyph*> ordered(glyphs.begin(), glyphs.end());
  std::stable_sort(ordered.begin(), ordered.end(), [](const Glyph* a, const Glyph* b) { return a->x < b->x; });
  std::string text;
  for (const Glyph* g : ordered) console::appendUtf8(text, g->character);
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace

std::optional<FitMode> parseFit(std::string_view text) {
  if (text == "narrow") return FitMode::kNarrow;
  if (text == "cut") return FitMode::kCut;
  if (text == "none") return FitMode::kNone;
  return std::nullopt;
}

TextFrame textFrame(const Stock& stock, const Placement& placement) {
  const bool turned = stock.rotated();
  // The calibration offset moves the printer's text on the paper, not the labels.
  const double offsetAcross = turned ? placement.offsetY : placement.offsetX;
  const double offsetDown = turned ? -placement.offsetX : placement.offsetY;
  TextFrame frame;
  frame.left = stock.margin + offsetAcross;
  frame.top = stock.margin + offsetDown;
  frame.across = turned ? stock.labelHeight : stock.labelWidth;
  frame.down = turned ? stock.labelWidth : stock.labelHeight;
  frame.rightLimit = frame.across - stock.margin;
  return frame;
}

std::string FitReport::describe() const {
  std::string text = "label " + std::to_string(label) + " (\"" + firstLine + "\"):";
  std::vector<std::string> what;
  if (narrowedToCpi > 0) what.push_back("narrowed to " + cpiText(narrowedToCpi) + " characters an inch");
  const std::string closer = linesPerInch > 0 ? " at " + cpiText(linesPerInch) + " lines an inch" : "";
  if (linesWrapped > 0) {
    what.push_back(counted(linesWrapped, "line") + " wrapped onto " + counted(linesAdded, "more line") + closer);
  } else if (linesPerInch > 0) {
    what.push_back("lines set closer," + closer);
  }
  if (cut) what.push_back("cut at the label's edge");
  if (pastEdge) what.push_back("printed past the label's edge");
  if (linesLeftOut > 0) what.push_back(counted(linesLeftOut, "line") + " below the label left out");
  for (std::size_t i = 0; i < what.size(); ++i) text += (i == 0 ? " " : "; ") + what[i];
  return text;
}

namespace {

// One line of the label as printed: its glyphs in the order printed, and how it is fitted.
struct Line {
  std::int64_t y = 0;
  std::span<const Glyph* const> glyphs;
  bool tall = false;
  double scale = 1;  // across: 1 as printed, below 1 narrowed
  // The rows it takes, each a run of its glyphs moved left by `back` (in 1/720 inch) so
  // that a row wrapped onto a line of its own starts where the line did.
  struct Row {
    std::size_t from = 0, to = 0;
    std::int64_t back = 0;
  };
  std::vector<Row> rows;
  std::int64_t rowUnits() const { return kLineFeedUnits * (tall ? 2 : 1); }
};

bool isBlank(const Glyph* g) { return g->character == U' '; }

// Whether the line's glyphs run left to right without overprinting, as a line must to be
// wrapped between them.
bool runsAcross(std::span<const Glyph* const> glyphs) {
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (glyphs[i]->x < glyphs[i - 1]->x + glyphs[i - 1]->advance) return false;
  }
  return true;
}

// Whether the word from `from` fits on a row of its own, starting at `indent`.
bool fitsARow(std::span<const Glyph* const> glyphs, std::size_t from, std::int64_t indent, double room) {
  std::size_t end = from;
  while (end < glyphs.size() && !isBlank(glyphs[end])) ++end;
  const Glyph* last = glyphs[end - 1];
  return static_cast<double>(indent + last->x + last->advance - glyphs[from]->x) <= room + kTolerance;
}

// The rows of a line wrapped at blanks, each as full as `room` (in 1/720 inch from the
// printer's first column, as the line is printed) allows; a word longer than a row of its own
// is broken between two of its characters, filling the row it starts on. The rows after the
// first start where the line's first character does.
std::vector<Line::Row> wrappedRows(std::span<const Glyph* const> glyphs, double room) {
  std::vector<Line::Row> rows;
  std::size_t from = 0;
  while (from < glyphs.size() && isBlank(glyphs[from])) ++from;
  const std::int64_t indent = from < glyphs.size() ? glyphs[from]->x : 0;
  std::size_t at = 0;
  std::int64_t back = 0;
  while (at < glyphs.size()) {
    std::size_t blank = 0;  // the last blank after a character of this row; 0 when none
    bool ink = false;
    std::size_t k = at;
    for (; k < glyphs.size(); ++k) {
      if (isBlank(glyphs[k])) {
        if (ink) blank = k;
        continue;
      }
      if (static_cast<double>(glyphs[k]->x - back + glyphs[k]->advance) > room + kTolerance) break;
      ink = true;
    }
    if (k == glyphs.size()) {
      rows.push_back({at, k, back});
      break;
    }
    const bool breakAtBlank = blank > at && fitsARow(glyphs, blank + 1, indent, room);
    std::size_t end = breakAtBlank ? blank : std::max(k, at + 1);
    rows.push_back({at, end, back});
    at = end;
    while (at < glyphs.size() && isBlank(glyphs[at])) ++at;
    if (at < glyphs.size()) back = glyphs[at]->x - indent;
  }
  return rows;
}

// Narrows the line as far as it needs and may; in kNarrow mode wraps what still does not fit.
void fitAcross(Line& line, const TextFrame& frame, FitMode mode, FitReport& report) {
  std::int64_t end = 0;
  int narrowest = 0;
  for (const Glyph* g : line.glyphs) {
    if (isBlank(g)) continue;
    end = std::max(end, g->x + g->advance);
    narrowest = narrowest == 0 ? g->advance : std::min(narrowest, g->advance);
  }
  const double width = inchesAcross(end);
  const double room = frame.rightLimit - frame.left;
  line.rows = {{0, line.glyphs.size(), 0}};
  if (mode != FitMode::kNarrow || width <= room + kTolerance) return;
  line.scale = std::min(1.0, std::max(room / width, static_cast<double>(kCondensedEliteAdvance) / narrowest));
  if (line.scale < 1 - kTolerance) {
    report.narrowedToCpi = std::max(report.narrowedToCpi, kUnitsPerInch / (narrowest * line.scale));
  } else {
    line.scale = 1;
  }
  if (width * line.scale > room + kTolerance && runsAcross(line.glyphs)) {
    line.rows = wrappedRows(line.glyphs, room / line.scale * kUnitsPerInch);
  }
}

// Where each line's first row goes (in 1/1080 inch from the label's top): where it was printed,
// or lower where the rows of a wrapped line above it took its place; a line pushed down moves
// the lines after it as far. The free lines below a wrapped line take its rows first.
std::vector<std::int64_t> rowTops(const std::vector<Line>& lines) {
  std::vector<std::int64_t> tops;
  tops.reserve(lines.size());
  std::int64_t shift = 0;
  std::int64_t wrappedFoot = 0;  // the foot of the wrapped line just above; 0 when it is not wrapped
  for (const Line& line : lines) {
    std::int64_t top = line.y + shift;
    if (top < wrappedFoot) {
      shift += wrappedFoot - top;
      top = wrappedFoot;
    }
    tops.push_back(top);
    wrappedFoot = line.rows.size() > 1 ? top + static_cast<std::int64_t>(line.rows.size()) * line.rowUnits() : 0;
  }
  return tops;
}

// How far down the lines reach with their rows (in 1/1080 inch from the first line's top).
std::int64_t reachDown(const std::vector<Line>& lines) {
  const std::vector<std::int64_t> tops = rowTops(lines);
  std::int64_t bottom = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bottom = std::max(bottom, tops[i] + static_cast<std::int64_t>(lines[i].rows.size()) * lines[i].rowUnits());
  }
  return lines.empty() ? 0 : bottom - lines.front().y;
}

// Whether the line's baseline falls below the label's foot at the spacing it was printed at.
bool belowTheFoot(const Line& line, const TextFrame& frame) {
  return frame.top + inchesDown(line.y) + kBaselineDown * (line.tall ? 2 : 1) > frame.down + kTolerance;
}

// The share of the lines' spacing that puts every row inside the label: 1 where the rows fit
// as printed. Where a line was wrapped or falls below the label's foot, the lines are set
// closer as far as they need, down to the tightest spacing; where even that is not enough,
// the lowest wrapped line gives back a row (its last row then takes the rest of it, to be
// cut) until none is wrapped, and then the lowest line is left out, until they fit.
double fitDown(std::vector<Line>& lines, const TextFrame& frame, FitReport& report) {
  const auto isWrapped = [](const Line& l) { return l.rows.size() > 1; };
  const auto wrapped = [&] { return std::any_of(lines.begin(), lines.end(), isWrapped); };
  const auto low = [&](const Line& l) { return belowTheFoot(l, frame); };
  if (!wrapped() && std::none_of(lines.begin(), lines.end(), low)) return 1;
  const double room = frame.down - frame.top - inchesDown(lines.front().y);
  const double tightest = kLinesPerInch / kTightestLinesPerInch;
  const auto fits = [&] { return inchesDown(reachDown(lines)) * tightest <= room + kTolerance; };
  while (!fits() && wrapped()) {
    Line& lowest = *std::find_if(lines.rbegin(), lines.rend(), isWrapped);
    const std::size_t to = lowest.rows.back().to;
    lowest.rows.pop_back();
    lowest.rows.back().to = to;
  }
  while (!lines.empty() && (lines.size() > 1 ? !fits() : low(lines.back()))) {
    lines.pop_back();
    ++report.linesLeftOut;
  }
  for (const Line& line : lines) {
    if (line.rows.size() > 1) {
      ++report.linesWrapped;
      report.linesAdded += static_cast<int>(line.rows.size()) - 1;
    }
  }
  const double reach = inchesDown(reachDown(lines));
  if (reach <= room + kTolerance) return 1;
  const double share = room / reach;
  report.linesPerInch = kLinesPerInch / share;
  return share;
}

// Clipped to the label only where something reaches past its edges: a clip costs the PDF the
// label's outline again at every run of text.
void noteReach(FittedLabel& fitted, const TextFrame& frame, FitMode mode, double left, double top, double right,
               double bottom) {
  const bool inside = left >= -kTolerance && top >= -kTolerance && right <= frame.across + kTolerance &&
                      bottom <= frame.down + kTolerance;
  if (!inside) fitted.clip = mode != FitMode::kNone;
}

// Where each glyph of the lines' rows is drawn, the rows set at `share` of their spacing. A
// character that would reach past the label's edge is left out whole, so that the PDF's text
// holds what is drawn; with kNone it is drawn past the edge.
void placeGlyphs(const std::vector<Line>& lines, const TextFrame& frame, FitMode mode, double share,
                 FittedLabel& fitted, FitReport& report) {
  if (lines.empty()) return;
  const double firstTop = frame.top + inchesDown(lines.front().y);
  const std::vector<std::int64_t> tops = rowTops(lines);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    const double height = inchesDown(line.rowUnits()) * share;
    for (std::size_t r = 0; r < line.rows.size(); ++r) {
      const Line::Row& row = line.rows[r];
      const auto rowY = tops[l] + static_cast<std::int64_t>(r) * line.rowUnits();
      const double top = firstTop + (frame.top + inchesDown(rowY) - firstTop) * share;
      for (std::size_t i = row.from; i < row.to; ++i) {
        const Glyph* g = line.glyphs[i];
        const double x = frame.left + inchesAcross(g->x - row.back) * line.scale;
        const double advance = inchesAcross(g->advance) * line.scale;
        if (x + advance > frame.across + kTolerance && mode != FitMode::kNone) {
          report.cut = report.cut || !isBlank(g);
          continue;
        }
        if (isBlank(g)) {
          fitted.glyphs.push_back({x, top, advance, share, g});
          continue;
        }
        if (x + advance > frame.across + kTolerance) report.pastEdge = true;
        fitted.glyphs.push_back({x, top, advance, share, g});
        noteReach(fitted, frame, mode, x, top, x + advance, top + height);
      }
    }
  }
}

// Bit images stay where they were printed; one reaching past the edge is cut there (drawn
// within the label's outline) or, with kNone, drawn past it.
void placeImages(const std::vector<BitImage>& images, const TextFrame& frame, FitMode mode, FittedLabel& fitted,
                 FitReport& report) {
  for (const BitImage& image : images) {
    const double left = frame.left + inchesAcross(image.x);
    const double right = frame.left + inchesAcross(image.x + image.columns() * image.columnWidth);
    const double top = frame.top + inchesDown(image.y);
    noteReach(fitted, frame, mode, left, top, right, top + inchesDown(std::int64_t{image.dots} * image.dotPitch));
    if (right > frame.across + kTolerance) (mode == FitMode::kNone ? report.pastEdge : report.cut) = true;
  }
}

}  // namespace

FittedLabel fitLabel(const LabelText& label, const TextFrame& frame, FitMode mode) {
  FittedLabel fitted;
  FitReport report;
  report.label = label.number;

  // The glyphs by line, top to bottom, each line's in the order printed.
  std::vector<const Glyph*> order;
  order.reserve(label.glyphs.size());
  for (const Glyph& g : label.glyphs) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->y < b->y; });

  std::vector<Line> lines;
  for (std::size_t at = 0; at < order.size();) {
    std::size_t next = at;
    while (next < order.size() && order[next]->y == order[at]->y) ++next;
    Line line;
    line.y = order[at]->y;
    line.glyphs = std::span<const Glyph* const>(order).subspan(at, next - at);
    at = next;
    if (std::all_of(line.glyphs.begin(), line.glyphs.end(), isBlank)) continue;
    if (lines.empty() && report.firstLine.empty()) report.firstLine = lineText(line.glyphs);
    line.tall = std::any_of(line.glyphs.begin(), line.glyphs.end(), [](const Glyph* g) { return g->doubleHeight; });
    // At the pitches and spacing printed, a line below the foot is left out; narrowing sets
    // the lines closer first (fitDown).
    if (mode == FitMode::kCut && belowTheFoot(line, frame)) {
      ++report.linesLeftOut;
      continue;
    }
    fitAcross(line, frame, mode, report);
    lines.push_back(std::move(line));
  }
  const double share = mode == FitMode::kNarrow ? fitDown(lines, frame, report) : 1;
  placeGlyphs(lines, frame, mode, share, fitted, report);
  placeImages(label.images, frame, mode, fitted, report);
  if (report.narrowedToCpi > 0 || report.linesWrapped > 0 || report.linesPerInch > 0 || report.cut ||
      report.pastEdge || report.linesLeftOut > 0) {
    fitted.report = report;
  }
  return fitted;
}

void FitCounts::add(const FitReport& report) {
  narrowed += report.narrowedToCpi > 0 ? 1 : 0;
  wrapped += report.linesWrapped > 0 ? 1 : 0;
  closer += report.linesPerInch > 0 ? 1 : 0;
  cut += report.cut ? 1 : 0;
  leftOut += report.linesLeftOut > 0 ? 1 : 0;
  pastEdge += report.pastEdge ? 1 : 0;
}

std::string FitCounts::summary() const {
  const auto many = [](std::int64_t n) { return n == 0 ? std::string("none") : std::to_string(n); };
  std::string text = counted(labels, "label") + ", " + many(narrowed) + " narrowed, " + many(wrapped) + " wrapped, " +
                     many(cut) + " cut";
  if (closer > 0) text += ", " + std::to_string(closer) + " with lines set closer";
  if (leftOut > 0) text += ", " + std::to_string(leftOut) + " with lines left out";
  if (pastEdge > 0) text += ", " + std::to_string(pastEdge) + " printed past the edge";
  return text;
}

}  // namespace emulator
