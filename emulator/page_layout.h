#pragma once
// Where the printed lines go on the stock: each label takes six printer lines (one inch of
// the stream); the labels fill the pages in the stock's order, the first from the label the
// user starts at.

#include <cstdint>
#include <span>
#include <vector>

#include "emulator/interpreter.h"
#include "emulator/stock.h"

namespace emulator {

struct Placement {
  double offsetX = 0;  // inches, added to where the printer puts the text (calibration)
  double offsetY = 0;
  int start = 1;  // the label of the first sheet to begin at, from 1
};

// The text of one label; its glyphs' lines count from 0 at the label's first line.
struct LabelText {
  int slot = 0;  // the label's place in the stock's order on the page
  std::vector<Glyph> glyphs;
};

struct Page {
  std::int64_t number = 0;  // from 0, over the whole stream
  std::vector<LabelText> labels;
};

// A start that is not a label of the stock's pages.
class PlacementError : public StockError {
 public:
  using StockError::StockError;
};

// Throws PlacementError when the start is not a label of the stock's pages.
void checkPlacement(const Stock& stock, const Placement& placement);

// The page that the label of a printer line falls on.
std::int64_t pageOfLine(const Stock& stock, const Placement& placement, std::int64_t line);

// The pages `first` to `last` (inclusive) with the glyphs that fall on them, one Page for
// each number whether or not anything printed on it.
std::vector<Page> layOut(std::span<const Glyph> glyphs, const Stock& stock, const Placement& placement,
                         std::int64_t first, std::int64_t last);

}  // namespace emulator
