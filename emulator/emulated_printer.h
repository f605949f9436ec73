#pragma once
// The emulated printer as a whole: the head reading the stream, on a stock, with the user's
// placement; it tells which pages are finished and lays them out for drawing.

#include <cstdint>
#include <span>
#include <vector>

#include "emulator/interpreter.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"

namespace emulator {

class EmulatedPrinter {
 public:
  // Throws StockError when the placement does not fit the stock.
  EmulatedPrinter(Stock stock, Placement placement, PrinterModel model);

  void feed(std::span<const std::uint8_t> bytes) { head_.feed(bytes); }

  std::size_t glyphCount() const { return head_.glyphs().size(); }
  // The page of the last glyph printed; -1 before the first.
  std::int64_t lastPrintedPage() const;
  // The pages before this one are behind the head: nothing more can print on them.
  std::int64_t firstOpenPage() const;
  // The pages first to last with what printed on them, from the glyph `fromGlyph` on (in the
  // order printed); none when last < first.
  std::vector<Page> pages(std::int64_t first, std::int64_t last, std::size_t fromGlyph = 0) const;
  // The page of the glyph `index` (below glyphCount()).
  std::int64_t pageOfGlyph(std::size_t index) const;
  // Every page up to the last one printed on; one blank page when nothing printed, so that a
  // picture is always a page of the stock.
  std::vector<Page> allPages() const;

  const Stock& stock() const { return stock_; }
  const Placement& placement() const { return placement_; }

 private:
  Stock stock_;
  Placement placement_;
  Interpreter head_;
};

}  // namespace emulator
