#pragma once
// A label as a label printer's own byte stream prints it, for the tests of label printers
// through their real drivers: the dots of each label as one decoder a printer's stream makes
// them (the Dymo LabelWriter's rows, the Brother QL's raster lines, the Zebra's stored
// graphics), placed on the page of the PDF the queue took, and the characters of that PDF
// (pdftotext -bbox) looked for among the dots. A check that finds every character of every
// label there fails on a character the printer never printed, one cut off at the printable
// area's edge included.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/poppler.h"
#include "tests/support/zpl_decoder.h"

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

// ---- The printers' own byte streams, each read into its labels ----
// Each decoder gives the labels in the order printed, or none with `error` saying where the
// stream is no stream of its printer.

// The Dymo LabelWriter: ESC B n sets the dot tab (n blank bytes before each row's data), ESC D
// n the bytes of a row; SYN and n bytes is a row as bits (the first dot in bit 7), ETB and run
// lengths a row compressed (bit 7 black, the low bits the run's length less one, until the
// row's dots are all given); ESC f 1 n skips n blank rows; ESC G ends a label and feeds to the
// next, ESC E ends the last. ESC L and ESC Q take two bytes, every other ESC command none.
inline std::vector<PrintedLabel> decodeLabelWriter(const std::string& stream, std::string& error) {
  std::vector<PrintedLabel> labels;
  PrintedLabel label;
  std::size_t tab = 0, width = 0;
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) -> unsigned {
    return at < stream.size() ? static_cast<unsigned char>(stream[at]) : 0u;
  };
  const auto fail = [&](const char* what) {
    error = std::string(what) + " at byte " + std::to_string(i);
    return std::vector<PrintedLabel>{};
  };
  while (i < stream.size()) {
    const unsigned b = byte(i);
    if (b == 0x1b) {
      const unsigned c = byte(i + 1);
      i += 2;
      if (c == 'B' || c == 'D') {
        (c == 'B' ? tab : width) = byte(i);
        ++i;
      } else if (c == 'L' || c == 'Q') {
        i += 2;
      } else if (c == 'f') {
        label.rows.insert(label.rows.end(), byte(i + 1), std::vector<bool>{});
        i += 2;
      } else if ((c == 'G' || c == 'E') && !label.rows.empty()) {
        labels.push_back(std::move(label));
        label = {};
      }
    } else if (b == 0x16) {
      if (i + 1 + width > stream.size()) return fail("a row cut off");
      std::vector<bool> row(tab * 8, false);
      for (std::size_t k = 0; k < width; ++k) {
        for (int bit = 7; bit >= 0; --bit) row.push_back(((byte(i + 1 + k) >> bit) & 1u) != 0);
      }
      label.rows.push_back(std::move(row));
      i += 1 + width;
    } else if (b == 0x17) {
      std::vector<bool> row(tab * 8, false);
      ++i;
      for (std::size_t dots = 0; dots < width * 8; ++i) {
        if (i >= stream.size()) return fail("a compressed row cut off");
        const std::size_t run = (byte(i) & 0x7fu) + 1;
        row.insert(row.end(), run, (byte(i) & 0x80u) != 0);
        dots += run;
      }
      label.rows.push_back(std::move(row));
    } else {
      return fail("a byte of no command");
    }
  }
  if (!label.rows.empty()) return fail("a label not ended with ESC G or ESC E");
  return labels;
}

// One raster line of a Brother QL, packed as TIFF's PackBits when the stream says so (M 2).
inline std::vector<unsigned char> unpackedRasterLine(const std::string& data, bool packed) {
  if (!packed) return {data.begin(), data.end()};
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < data.size();) {
    const auto n = static_cast<signed char>(data[i++]);
    if (n >= 0) {
      const std::size_t count = std::min(static_cast<std::size_t>(n) + 1, data.size() - i);
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (n != -128 && i < data.size()) {
      out.insert(out.end(), static_cast<std::size_t>(1 - n), static_cast<unsigned char>(data[i++]));
    }
  }
  return out;
}

// The bytes after ESC i and its letter; -1 for a letter not known here.
inline int brotherEscILength(char letter) {
  switch (letter) {
    case 'M': case 'K': case 'a': case 'A': case '!': return 1;
    case 'd': return 2;
    case 'z': return 10;
    default: return -1;
  }
}

// The Brother QL: a run of zeros, ESC @, the ESC i commands (M mode, K expanded mode, d
// margin, z print information, a raster mode, A cut each, ! status notices), M compression;
// then a raster line each 'g' 0 n and n bytes (or 'Z', a blank line), a label ended by FF
// (print) or SUB (print, the last). A line's first dot is the head's first pin, which prints
// at the label's right edge as it comes out: the line is read back to front.
inline std::vector<PrintedLabel> decodeBrotherQl(const std::string& s, std::string& error) {
  std::vector<PrintedLabel> labels;
  std::vector<std::vector<unsigned char>> lines;
  bool packed = false;
  const auto endLabel = [&] {
    PrintedLabel label;
    const std::size_t width = lines.empty() ? 0 : lines.front().size() * 8;
    for (const std::vector<unsigned char>& line : lines) {
      std::vector<bool> row(width, false);
      for (std::size_t x = 0; x < width && x / 8 < line.size(); ++x) {
        row[width - 1 - x] = ((line[x / 8] >> (7 - x % 8)) & 1) != 0;
      }
      label.rows.push_back(std::move(row));
    }
    labels.push_back(std::move(label));
    lines.clear();
  };
  std::size_t i = 0;
  while (i < s.size() && s[i] == '\0') ++i;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\x1b' && i + 1 < s.size() && s[i + 1] == '@') {
      i += 2;
    } else if (c == '\x1b' && i + 2 < s.size() && s[i + 1] == 'i') {
      const int length = brotherEscILength(s[i + 2]);
      if (length < 0) {
        error = std::string("an unknown command ESC i ") + s[i + 2] + " at byte " + std::to_string(i);
        return {};
      }
      i += 3 + static_cast<std::size_t>(length);
    } else if (c == 'M' && i + 1 < s.size()) {
      packed = s[i + 1] == '\x02';
      i += 2;
    } else if (c == 'g' && i + 2 < s.size()) {
      const auto n = static_cast<unsigned char>(s[i + 2]);
      lines.push_back(unpackedRasterLine(s.substr(i + 3, n), packed));
      i += 3 + n;
    } else if (c == 'Z') {
      lines.emplace_back(lines.empty() ? 0 : lines.front().size(), 0);
      ++i;
    } else if (c == '\x0c' || c == '\x1a') {
      endLabel();
      ++i;
    } else {
      error = "an unknown byte " + std::to_string(static_cast<unsigned char>(c)) + " at byte " + std::to_string(i);
      return {};
    }
  }
  if (!lines.empty()) {
    error = "a label not ended with FF or SUB";
    return {};
  }
  return labels;
}

// CUPS' Zebra driver: a graphic stored a page, the page's picture as drawn, printed by the
// format after it. That format turns the whole label around (^POI), which leaves each dot
// where it is on the label.
inline std::vector<PrintedLabel> decodeZebraStoredGraphics(const std::string& stream, std::string& error) {
  std::vector<PrintedLabel> labels;
  for (const zpl_reading::StoredGraphic& g : zpl_reading::storedGraphicsOf(stream, error)) {
    labels.push_back({g.dots.rows});
  }
  return error.empty() ? labels : std::vector<PrintedLabel>{};
}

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
  double width = 0, height = 0;  // of the page
};
inline std::optional<PpdArea> imageableArea(const std::string& ppdPath, const std::string& size) {
  std::ifstream in(ppdPath);
  std::optional<PpdArea> area;
  double width = 0, height = 0;
  double llx = 0, lly = 0, urx = 0, ury = 0;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    // The value's quote after the colon: a size's translated name may hold quotes too (1.1").
    std::size_t quote = line.rfind(": \"");
    if (quote == std::string::npos) continue;
    quote += 2;
    if (line.starts_with("*ImageableArea " + size + "/") || line.starts_with("*ImageableArea " + size + ":")) {
      found = std::sscanf(line.c_str() + quote + 1, "%lf %lf %lf %lf", &llx, &lly, &urx, &ury) == 4;
    }
    if (line.starts_with("*PaperDimension " + size + "/") || line.starts_with("*PaperDimension " + size + ":")) {
      if (std::sscanf(line.c_str() + quote + 1, "%lf %lf", &width, &height) != 2) height = 0;
    }
  }
  if (found && height > 0) area = PpdArea{llx, height - ury, urx, height - lly, width, height};
  return area;
}

// A character of the PDF that has no ink where it stands on the printed label.
struct Missing {
  std::string word;
  std::size_t index = 0;  // of the character in the word
  int page = 0;
};

// Whether a word of the PDF runs down the page (a label fed lengthwise has its text turned a
// quarter), and the length along its line of each of its characters (the text is monospaced:
// the cells are of one width).
inline bool runsDown(const poppler::Word& w) {
  return (w.yMax - w.yMin) > (w.xMax - w.xMin) * 1.5 && w.text.size() > 1;
}
inline double cellOf(const poppler::Word& w) {
  return (runsDown(w) ? w.yMax - w.yMin : w.xMax - w.xMin) / static_cast<double>(w.text.size());
}

// The characters of the words of page `page` of which the printed label shows no ink. Each
// word is split into its characters along its line, down the page for text turned a quarter;
// the middle of a cell, across its line's whole height, must hold ink.
inline std::vector<Missing> charactersNotPrinted(const std::vector<poppler::Word>& words, int page,
                                                 const PrintedLabel& label, const DotPlacement& at) {
  std::vector<Missing> missing;
  const double dotsPerPoint = at.dpi / 72;
  for (const poppler::Word& w : words) {
    if (w.page != page || w.text.empty()) continue;
    const bool down = runsDown(w);
    const double along = cellOf(w);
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

// The label as a printer whose printable area began most of a character past where the
// lines of page `page` start would print it: its dots before that edge cleared.
inline PrintedLabel cutAtLineStarts(PrintedLabel label, const std::vector<poppler::Word>& words, int page,
                                    const DotPlacement& at) {
  bool down = false;
  double start = 1e9, cell = 0;
  for (const poppler::Word& w : words) {
    if (w.page != page || w.text.size() < 2) continue;
    down = runsDown(w);
    if (const double s = down ? w.yMin : w.xMin; s < start) {
      start = s;
      cell = std::max(cell, cellOf(w));
    }
  }
  const long edge = std::lround((start + cell * 0.8 - (down ? at.top : at.left)) * at.dpi / 72);
  for (long r = 0; r < static_cast<long>(label.rows.size()); ++r) {
    std::vector<bool>& row = label.rows[static_cast<std::size_t>(r)];
    for (long c = 0; c < static_cast<long>(row.size()); ++c) {
      if ((down ? r : c) < edge) row[static_cast<std::size_t>(c)] = false;
    }
  }
  return label;
}

}  // namespace label_printing
