/*
 * Turns the head's line numbers into page numbers through the stock and the placement; nothing is
 * stored between calls, so answers follow the bytes fed so far.
 */
#include "emulator/emulated_printer.h"

#include <algorithm>

namespace emulator {

EmulatedPrinter::EmulatedPrinter(Stock stock, Placement placement, PrinterModel model)
    : stock_(std::move(stock)), placement_(placement), head_(model) {
  checkPlacement(stock_, placement_);
}

std::int64_t EmulatedPrinter::lastPrintedPage() const {
  const std::vector<Glyph>& glyphs = head_.glyphs();
  return glyphs.empty() ? -1 : pageOfLine(stock_, placement_, glyphs.back().line);
}

std::int64_t EmulatedPrinter::firstOpenPage() const { return pageOfLine(stock_, placement_, head_.line()); }

std::vector<Page> EmulatedPrinter::pages(std::int64_t first, std::int64_t last, std::size_t fromGlyph) const {
  const std::span<const Glyph> glyphs(head_.glyphs());
  // A start past the end is cut to the glyph count and gives an empty span; subspan() beyond it
  // would be undefined.
  return layOut(glyphs.subspan(std::min(fromGlyph, glyphs.size())), stock_, placement_, first, last);
}

std::int64_t EmulatedPrinter::pageOfGlyph(std::size_t index) const {
  return pageOfLine(stock_, placement_, head_.glyphs().at(index).line);
}

// With nothing printed, -1 becomes 0: page 0 alone.
std::vector<Page> EmulatedPrinter::allPages() const { return pages(0, std::max<std::int64_t>(lastPrintedPage(), 0)); }

}  // namespace emulator
