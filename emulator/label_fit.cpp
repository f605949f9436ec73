#include "emulator/label_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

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
  if (cut) what.push_back("cut at the label's edge");
  if (pastEdge) what.push_back("printed past the label's edge");
  if (linesLeftOut > 0) {
    what.push_back(std::to_string(linesLeftOut) + (linesLeftOut == 1 ? " line" : " lines") +
                   " below the label left out");
  }
  for (std::size_t i = 0; i < what.size(); ++i) text += (i == 0 ? " " : "; ") + what[i];
  return text;
}

FittedLabel fitLabel(const LabelText& label, const TextFrame& frame, FitMode mode) {
  FittedLabel fitted;
  // Clipped to the label only where something reaches past its edges: a clip costs the PDF
  // the label's outline again at every run of text.
  fitted.clip = false;
  const auto reaches = [&](double left, double top, double right, double bottom) {
    if (left < -kTolerance || top < -kTolerance || right > frame.across + kTolerance || bottom > frame.down + kTolerance) {
      fitted.clip = mode != FitMode::kNone;
    }
  };
  FitReport report;
  report.label = label.number;

  // The lines, top to bottom, each its glyphs in the order printed.
  std::map<std::int64_t, std::vector<const Glyph*>> lines;
  for (const Glyph& g : label.glyphs) lines[g.y].push_back(&g);

  bool firstFound = false;
  for (const auto& [y, glyphs] : lines) {
    std::int64_t end = 0;  // the right end of the last character with ink
    int narrowest = 0;
    bool ink = false;
    for (const Glyph* g : glyphs) {
      if (g->character == U' ') continue;
      ink = true;
      end = std::max(end, g->x + g->advance);
      narrowest = narrowest == 0 ? g->advance : std::min(narrowest, g->advance);
    }
    if (!ink) continue;
    if (!firstFound) {
      firstFound = true;
      std::vector<const Glyph*> ordered(glyphs);
      std::stable_sort(ordered.begin(), ordered.end(), [](const Glyph* a, const Glyph* b) { return a->x < b->x; });
      for (const Glyph* g : ordered) console::appendUtf8(report.firstLine, g->character);
      report.firstLine.erase(report.firstLine.find_last_not_of(' ') + 1);
      report.firstLine.erase(0, report.firstLine.find_first_not_of(' '));
    }
    const double top = frame.top + inchesDown(y);
    const bool tall = std::any_of(glyphs.begin(), glyphs.end(), [](const Glyph* g) { return g->doubleHeight; });
    if (mode != FitMode::kNone && top + kBaselineDown * (tall ? 2 : 1) > frame.down + kTolerance) {
      ++report.linesLeftOut;
      continue;
    }
    const double width = inchesAcross(end);
    double scale = 1;
    if (mode == FitMode::kNarrow && frame.left + width > frame.rightLimit + kTolerance) {
      const double wanted = (frame.rightLimit - frame.left) / width;
      scale = std::min(1.0, std::max(wanted, static_cast<double>(kCondensedEliteAdvance) / narrowest));
      if (scale < 1 - kTolerance) {
        const double cpi = kUnitsPerInch / (narrowest * scale);
        report.narrowedToCpi = std::max(report.narrowedToCpi, cpi);
      } else {
        scale = 1;
      }
    }
    if (frame.left + width * scale > frame.across + kTolerance) {
      if (mode == FitMode::kNone) {
        report.pastEdge = true;
      } else {
        report.cut = true;
      }
    }
    const double lineHeight = (tall ? 2.0 : 1.0) / kLinesPerInch;
    for (const Glyph* g : glyphs) {
      fitted.glyphs.push_back({frame.left + inchesAcross(g->x) * scale, top, inchesAcross(g->advance) * scale, g});
      const PlacedGlyph& p = fitted.glyphs.back();
      if (g->character != U' ') reaches(p.x, top, p.x + p.advance, top + lineHeight);
    }
  }
  for (const BitImage& image : label.images) {
    const double left = frame.left + inchesAcross(image.x);
    const double right = frame.left + inchesAcross(image.x + image.columns() * image.columnWidth);
    const double top = frame.top + inchesDown(image.y);
    reaches(left, top, right, top + inchesDown(std::int64_t{image.dots} * image.dotPitch));
    if (right > frame.across + kTolerance) (mode == FitMode::kNone ? report.pastEdge : report.cut) = true;
  }
  if (report.narrowedToCpi > 0 || report.cut || report.pastEdge || report.linesLeftOut > 0) fitted.report = report;
  return fitted;
}

std::string fitSummary(std::int64_t fitted, std::int64_t narrowed, std::int64_t cut, std::int64_t labels) {
  return std::to_string(fitted) + " of " + std::to_string(labels) + (labels == 1 ? " label" : " labels") +
         " fitted: " + std::to_string(narrowed) + " narrowed, " + std::to_string(cut) + " cut";
}

}  // namespace emulator
