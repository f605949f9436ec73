#include "emulator/stock.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace emulator {

namespace {

constexpr double kMmPerInch = 25.4;

struct Grid {
  int across;
  int down;
  double x0, y0, dx, dy;
};

Stock sheet(const char* name, const char* description, double pageW, double pageH, double w, double h,
            double corner, double margin, Grid grid) {
  Stock s{name, description, pageW, pageH, w, h, corner, margin, {}, false};
  for (int row = 0; row < grid.down; ++row) {
    for (int col = 0; col < grid.across; ++col) s.places.push_back({grid.x0 + col * grid.dx, grid.y0 + row * grid.dy});
  }
  return s;
}

constexpr double mm(double v) { return v / kMmPerInch; }
constexpr double pt(double v) { return v / kPointsPerInch; }
constexpr double kLetterW = 8.5, kLetterH = 11;
constexpr double kA4W = mm(210), kA4H = mm(297);

std::vector<Stock> makeBuiltIns() {
  std::vector<Stock> table = {
      // One-across pin-feed labels 15/16 inch high at a 1 inch pitch; the printer's first
      // column is 1/16 inch inside the label. A page a label, which is also what a thermal
      // roll printer takes.
      sheet("continuous", "continuous pin-feed labels, one across", 3.5, 1, 3.5, 15.0 / 16, 1.0 / 16, 1.0 / 16,
            {1, 1, 0, 0, 3.5, 1}),
      sheet("avery-5160", "address labels", kLetterW, kLetterH, 2.625, 1, 1.0 / 16, 1.0 / 16,
            {3, 10, 0.15625, 0.5, 2.78125, 1}),
      sheet("avery-5161", "address labels", kLetterW, kLetterH, 4, 1, 1.0 / 16, 1.0 / 16,
            {2, 10, 0.15625, 0.5, 4.1875, 1}),
      sheet("avery-l7160", "mailing labels", kA4W, kA4H, pt(181.4), pt(108), pt(5), pt(5),
            {3, 7, pt(21.2), pt(43.9), pt(187.2), pt(108)}),
      sheet("avery-l7163", "mailing labels", kA4W, kA4H, pt(280.9), pt(108), pt(5), pt(5),
            {2, 7, pt(9.5), pt(43), pt(292), pt(108)}),
      sheet("zweckform-3474", "address labels", kA4W, kA4H, mm(70), mm(37), 0, mm(2),
            {3, 8, 0, 0, mm(70), mm(37)}),
  };
  table.front().feedsContinuously = true;
  return table;
}

// Four significant digits without trailing zeros: 0.9375 stays whole, 2.51944 becomes "2.519" and
// 1.0 becomes "1".
std::string trimmedNumber(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", v);
  return buffer;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<Stock>& builtInStock() {
  static const std::vector<Stock> table = makeBuiltIns();
  return table;
}

// A separator is only remembered, and its hyphen written when another character follows. Leading
// and trailing separators therefore vanish: " Avery / L7160 " gives "avery-l7160". Hyphens already
// in the name are kept, so a key passed in again comes out unchanged.
std::string stockKey(std::string_view name) {
  std::string key;
  bool gap = false;
  for (const char c : name) {
    if (c == ' ' || c == '/' || c == '\t') {
      gap = !key.empty();
      continue;
    }
    if (gap) key += '-';
    gap = false;
    // The cast matters because tolower() is undefined for the negative values a plain char can
    // hold.
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

// With an empty brand the joining space comes first and is dropped, which leaves the key of the
// part alone.
std::string stockKey(std::string_view brand, std::string_view part) {
  return stockKey(std::string(brand) + " " + std::string(part));
}

std::optional<double> parseLength(std::string_view text, bool unitlessPoints) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars also reads "inf" and "nan", which the finite test turns away; empty text fails with
  // an error.
  if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
  // The unit must touch the number and match exactly: "108pt" gives 1.5, while "108 pt" leaves "
  // pt" and is refused.
  const std::string_view unit(stop, static_cast<std::size_t>(end - stop));
  if (unit == "in") return value;
  if (unit == "mm") return value / kMmPerInch;
  if (unit == "cm") return value * 10 / kMmPerInch;
  if (unit == "pt") return value / kPointsPerInch;
  if (unit == "pc") return value * 12 / kPointsPerInch;
  if (unit.empty() && unitlessPoints) return value / kPointsPerInch;
  return std::nullopt;
}

void sortPlaces(std::vector<LabelPlace>& places) {
  // Rows are told apart to a thousandth of an inch, as the files give their positions in
  // rounded figures.
  constexpr double kSameRow = 0.001;
  // Two places at y 0.5 and 0.5004 count as one row and are ordered by x. Places equal in both
  // keep the order they came in.
  std::stable_sort(places.begin(), places.end(), [](const LabelPlace& a, const LabelPlace& b) {
    if (std::fabs(a.y - b.y) > kSameRow) return a.y < b.y;
    return a.x < b.x;
  });
}

// The continuous stock reads "continuous  3.5 x 0.9375 in (88.9 x 23.81 mm), one a page,
// continuous pin-feed labels, one across".
std::string describe(const Stock& stock) {
  std::string line = stock.name + "  " + trimmedNumber(stock.labelWidth) + " x " + trimmedNumber(stock.labelHeight) +
                     " in (" + trimmedNumber(stock.labelWidth * kMmPerInch) + " x " +
                     trimmedNumber(stock.labelHeight * kMmPerInch) + " mm), ";
  if (stock.roll()) {
    line += "one a page";
  } else {
    line += std::to_string(stock.labelsPerPage()) + " on a " + trimmedNumber(stock.pageWidth) + " x " +
            trimmedNumber(stock.pageHeight) + " in sheet";
  }
  if (!stock.description.empty()) line += ", " + stock.description;
  return line;
}

}  // namespace emulator
