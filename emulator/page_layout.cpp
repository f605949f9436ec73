/*
 * Integer division turns a printer line into a label slot, counted on from the first label of the
 * first page, and a slot into a page. layOut sorts glyphs into pages and labels by the same sums.
 * The start is taken as given there, so checkPlacement has to run first.
 */
#include "emulator/page_layout.h"

#include <string>

namespace emulator {

namespace {

std::int64_t slotOfLine(const Placement& placement, std::int64_t line) {
  return line / kLinesPerInch + (placement.start - 1);
}

}  // namespace

void checkPlacement(const Stock& stock, const Placement& placement) {
  if (placement.start < 1 || placement.start > stock.labelsPerPage()) {
    throw PlacementError("the start label " + std::to_string(placement.start) + " is not on a page of " + stock.name +
                     ", which holds " + std::to_string(stock.labelsPerPage()) +
                     (stock.labelsPerPage() == 1 ? " label" : " labels"));
  }
}

std::int64_t pageOfLine(const Stock& stock, const Placement& placement, std::int64_t line) {
  return slotOfLine(placement, line) / stock.labelsPerPage();
}

std::vector<Page> layOut(std::span<const Glyph> glyphs, const Stock& stock, const Placement& placement,
                         std::int64_t first, std::int64_t last) {
  std::vector<Page> pages;
  if (last < first) return pages;
  pages.resize(static_cast<std::size_t>(last - first + 1));
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i].number = first + static_cast<std::int64_t>(i);
  const std::int64_t perPage = stock.labelsPerPage();
  for (const Glyph& glyph : glyphs) {
    const std::int64_t slot = slotOfLine(placement, glyph.line);
    const std::int64_t page = slot / perPage;
    if (page < first || page > last) continue;
    std::vector<LabelText>& labels = pages[static_cast<std::size_t>(page - first)].labels;
    const int onPage = static_cast<int>(slot % perPage);
    // Only the page's last label is compared, so one label's glyphs must come in together: going
    // back to an earlier slot opens a second entry for it.
    if (labels.empty() || labels.back().slot != onPage) labels.push_back({onPage, {}});
    Glyph local = glyph;
    local.line = glyph.line % kLinesPerInch;
    labels.back().glyphs.push_back(local);
  }
  return pages;
}

}  // namespace emulator
