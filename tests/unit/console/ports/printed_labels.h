#pragma once
// A label as a label printer's own byte stream prints it, for the tests of label printers
// through their real drivers: the dots of each label as the printer's decoder of the test
// makes them, placed on the page of the PDF the queue took, and the characters of that PDF
// (pdftotext -bbox) looked for among the dots. A check that finds every character of every
// label there fails on a character the printer never printed, one cut off at the printable
// area's edge included.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/poppler.h"

namespace label_printing {

// The dots of one printed label, row by row in the order the label comes out of the printer.
struct PrintedLabel {
  std::vector<std::vector<bool>> rows;
  bool ink(long column, long row) const {
    if (row < 0 || column < 0 || row >= static_cast<long>(rows.size())) return false;
    const std::vector<bool>& r = rows[static_cast<std::size_t>(row)];
    return column < static_cast<long>(r.size()) && r[static_cast<std::size_t>(column)];
  }
};

// Where the printer's dots lie on the PDF's page: its first dot of its first row at
// (left, top) in points, `dpi` dots an inch both ways.
struct DotPlacement {
  double left = 0;
  double top = 0;
  double dpi = 300;
};

// A page size's printable area in a PPD, in points from the page's top left: its
// *ImageableArea and *PaperDimension for the size's name ("w79h252").
struct PpdArea {
  double left = 0, top = 0, right = 0, bottom = 0;
};
inline std::optional<PpdArea> imageableArea(const std::string& ppdPath, const std::string& size) {
  std::ifstream in(ppdPath);
  std::optional<PpdArea> area;
  double height = 0;
  double llx = 0, lly = 0, urx = 0, ury = 0;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t quote = line.find('"');
    if (quote == std::string::npos) continue;
    if (line.starts_with("*ImageableArea " + size + "/") || line.starts_with("*ImageableArea " + size + ":")) {
      found = std::sscanf(line.c_str() + quote + 1, "%lf %lf %lf %lf", &llx, &lly, &urx, &ury) == 4;
    }
    if (line.starts_with("*PaperDimension " + size + "/") || line.starts_with("*PaperDimension " + size + ":")) {
      double width = 0;
      if (std::sscanf(line.c_str() + quote + 1, "%lf %lf", &width, &height) != 2) height = 0;
    }
  }
  if (found && height > 0) area = PpdArea{llx, height - ury, urx, height - lly};
  return area;
}

// A character of the PDF that has no ink where it stands on the printed label.
struct Missing {
  std::string word;
  std::size_t index = 0;  // of the character in the word
  int page = 0;
};
inline std::string describe(const std::vector<Missing>& missing) {
  std::ostringstream out;
  for (const Missing& m : missing) {
    out << " '" << m.word[m.index] << "' of \"" << m.word << "\" (page " << m.page << ")";
  }
  return out.str();
}

// The characters of the words of page `page` of which the printed label shows no ink. Each
// word is split into its characters along its line (the text is monospaced: the cells are of
// one width), down the page for text turned a quarter; the middle of a cell, across its
// line's whole height, must hold ink.
inline std::vector<Missing> charactersNotPrinted(const std::vector<poppler::Word>& words, int page,
                                                 const PrintedLabel& label, const DotPlacement& at) {
  std::vector<Missing> missing;
  const double dotsPerPoint = at.dpi / 72;
  for (const poppler::Word& w : words) {
    if (w.page != page || w.text.empty()) continue;
    const bool down = (w.yMax - w.yMin) > (w.xMax - w.xMin) * 1.5 && w.text.size() > 1;
    const double along = (down ? w.yMax - w.yMin : w.xMax - w.xMin) / static_cast<double>(w.text.size());
    for (std::size_t i = 0; i < w.text.size(); ++i) {
      const double start = (down ? w.yMin : w.xMin) + along * (static_cast<double>(i) + 0.25);
      const double end = start + along * 0.5;
      double x0 = down ? w.xMin : start, x1 = down ? w.xMax : end;
      double y0 = down ? start : w.yMin, y1 = down ? end : w.yMax;
      const long c0 = std::lround((x0 - at.left) * dotsPerPoint), c1 = std::lround((x1 - at.left) * dotsPerPoint);
      const long r0 = std::lround((y0 - at.top) * dotsPerPoint), r1 = std::lround((y1 - at.top) * dotsPerPoint);
      int dots = 0;
      for (long r = r0; r <= r1; ++r) {
        for (long c = c0; c <= c1; ++c) dots += label.ink(c, r) ? 1 : 0;
      }
      if (dots < 3) missing.push_back({w.text, i, page});
    }
  }
  return missing;
}

}  // namespace label_printing
