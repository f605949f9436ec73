#pragma once
// Label stock: the paper the emulated printer prints on, as pages holding labels. A few kinds
// are built in; any rectangular label of the gLabels template files can be named as well (see
// label_templates.h).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

// A stock that is not known, or a setting that cannot be used with it.
class StockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LabelPlace {
  double x = 0;  // the label's top left corner on the page, in inches
  double y = 0;
};

struct Stock {
  std::string name;
  std::string description;
  double pageWidth = 0;  // inches, as the page is fed
  double pageHeight = 0;
  double labelWidth = 0;  // inches, as the label sits on the page
  double labelHeight = 0;
  double corner = 0;  // radius of the label's corners
  double margin = 0;  // from the label's edges to where its text starts
  // Where the labels are, in the order they are filled: left to right, top to bottom.
  std::vector<LabelPlace> places;
  // Pin-feed labels: the printer's paper is the labels, so its lines run on from one label to
  // the next as the head feeds them (a sheet's or a thermal printer's labels are placed).
  bool feedsContinuously = false;
  // A narrow label fed lengthwise, as a thermal roll's label is (one a page, taller than
  // wide, at most 2.5 inches across): its text is turned a quarter clockwise, so that its
  // lines run along the label. A tall label of a sheet, or a large one, is printed upright.
  bool rotated() const { return roll() && labelHeight > labelWidth && labelWidth <= kNarrowestFedAcross; }
  static constexpr double kNarrowestFedAcross = 2.5;
  // One label a page, as on a roll: each print job is a page of its own.
  bool roll() const { return places.size() == 1; }
  int labelsPerPage() const { return static_cast<int>(places.size()); }
};

// Points an inch: the unit of PDF pages, of the ports' page sizes and of the template files.
inline constexpr double kPointsPerInch = 72;

// The stock used when none is named.
inline constexpr const char* kDefaultStock = "continuous";

// The built-in stock, always known, in the order listed.
const std::vector<Stock>& builtInStock();

// A stock name in the form it is looked up in: lower case, with runs of spaces and slashes as
// one hyphen ("Avery", "L7160" gives "avery-l7160").
std::string stockKey(std::string_view brand, std::string_view part);
std::string stockKey(std::string_view name);

// A length with its unit: in, mm, cm, pt or pc; a plain number is in points when
// `unitless_points` (as in the template files), and refused otherwise. Inches, or nothing when
// it is not a length.
std::optional<double> parseLength(std::string_view text, bool unitlessPoints);

// Places the labels of the layouts in fill order: by rows from the top, each from the left.
void sortPlaces(std::vector<LabelPlace>& places);

// "avery-5160  2.625 x 1 in  30 on US Letter" style line of --list-stock.
std::string describe(const Stock& stock);

}  // namespace emulator
