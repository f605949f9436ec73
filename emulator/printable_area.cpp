#include "emulator/printable_area.h"

#include <algorithm>

namespace emulator {

TextFrame withinPrintableArea(TextFrame frame, const Stock& stock, const LabelPlace& place, const Margins& margins) {
  // The printable area in the label's own corner, as it sits on the page.
  const double left = margins.left - place.x;
  const double top = margins.top - place.y;
  const double right = stock.pageWidth - margins.right - place.x;
  const double bottom = stock.pageHeight - margins.bottom - place.y;
  // The same in the frame the lines run in: a label fed lengthwise is turned a quarter
  // clockwise, its lines starting at the page's top and its first line at the page's right.
  const bool turned = stock.rotated();
  const double startAt = turned ? top : left;
  const double endAt = turned ? bottom : right;
  const double firstLineAt = turned ? stock.labelWidth - right : top;
  const double footAt = turned ? stock.labelWidth - left : bottom;
  frame.left = std::max(frame.left, startAt);
  frame.top = std::max(frame.top, firstLineAt);
  frame.rightLimit = std::min(frame.rightLimit, endAt);
  frame.across = std::min(frame.across, endAt);
  frame.down = std::min(frame.down, footAt);
  return frame;
}

std::optional<Margins> parseMargins(std::string_view text) {
  double sides[4] = {};
  const std::size_t commas = static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
  if (commas != 0 && commas != 3) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    if (commas == 0 && i > 0) {
      sides[i] = sides[0];
      continue;
    }
    const std::size_t comma = text.find(',');
    const std::optional<double> side = parseLength(text.substr(0, comma), false);
    if (!side || *side < 0) return std::nullopt;
    sides[i] = *side;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return Margins{sides[0], sides[1], sides[2], sides[3]};
}

render_protocol::Margins inPoints(const Margins& m) {
  return {m.top * kPointsPerInch, m.right * kPointsPerInch, m.bottom * kPointsPerInch, m.left * kPointsPerInch};
}

Margins inInches(const render_protocol::Margins& m) {
  return {m.top / kPointsPerInch, m.right / kPointsPerInch, m.bottom / kPointsPerInch, m.left / kPointsPerInch};
}

std::optional<std::string> whyNoRoom(const Stock& stock, const Margins& margins) {
  const render_protocol::PageSize page{stock.pageWidth * kPointsPerInch, stock.pageHeight * kPointsPerInch};
  if (render_protocol::leavesRoom(inPoints(margins), page)) return std::nullopt;
  return "the margins (" + render_protocol::describeMargins(inPoints(margins)) + ") leave nothing of the " +
         stock.name + " page to print on";
}

}  // namespace emulator
