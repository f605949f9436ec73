#pragma once
// Where the printed lines go on the stock, page by page as the head moves on: each label takes
// one inch of the stream (six lines at the spacing the printer starts with), the labels fill
// the pages in the stock's order, the first from the label the user starts at.
//
// A print run may say where each of its labels starts. Each such label then takes a label of
// its own, on sheets and on continuous stock alike, however many lines the one before it took
// (a line over the printer's width takes two): the printed bytes are those of the real roll,
// where such a label pushes the later ones down, but the picture keeps each on its label. A
// stream that says nothing of its labels runs on as on the real paper.
//
// A page is handed out as soon as the head has left it, and nothing of it is kept.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "emulator/interpreter.h"
#include "emulator/stock.h"

namespace emulator {

// The edges of the page as fed that the printer cannot print on, in inches (a thermal
// printer's, as its queue gives them, or set by hand); see printable_area.h.
struct Margins {
  double top = 0;
  double right = 0;
  double bottom = 0;
  double left = 0;
  bool operator==(const Margins&) const = default;
};

struct Placement {
  double offsetX = 0;  // inches, added to where the printer puts the text (calibration)
  double offsetY = 0;
  int start = 1;  // the label of the first sheet to begin at, from 1
  Margins margins;  // every glyph is drawn inside them
};

// What printed on one label: its glyphs' and images' rows count from the label's top.
struct LabelText {
  int slot = 0;             // the label's place in the stock's order on the page
  std::int64_t number = 0;  // from 1: the first label of the output is 1
  std::vector<Glyph> glyphs;
  std::vector<BitImage> images;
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

class PageLayout : public HeadOutput {
 public:
  using PageSink = std::function<void(Page&&)>;
  // Throws PlacementError when the start is not a label of the stock's pages.
  PageLayout(const Stock& stock, const Placement& placement, PageSink sink);

  // Where the finished pages go from now on.
  void setSink(PageSink sink) { sink_ = std::move(sink); }

  void glyph(const Glyph& glyph) override;
  void image(BitImage&& image) override;

  // A label of a print run starts with the head at `headY` (the head's line printed): it goes
  // on the next label, unless the label the head is on is still untouched.
  void labelStart(std::int64_t headY);
  // The head is at `headY`: the pages it has left are finished and handed out.
  void headAt(std::int64_t headY);
  // Hands out every open page that has something on it, the head's own too; what prints on
  // the head's page afterwards comes on a page of its own (a roll's job ends there).
  void cut();
  // The end of the stream: every page still open. A page with nothing on it is handed out
  // only before one that has something; when nothing printed at all, one blank page is.
  void finish();

  // Copies of the open pages, blank ones between them included, for a picture of everything
  // so far that leaves the layout as it is.
  std::vector<Page> openPages() const;
  // Pages handed out so far, blank ones included.
  std::int64_t pagesOut() const { return pagesOut_; }
  // Glyphs and images taken so far, wherever they went.
  std::int64_t inked() const { return inked_; }

 private:
  struct Spot {
    std::int64_t label;  // over the whole stream, from 0 (start - 1 is the first used)
    std::int64_t top;    // where the label's top is in the stream
  };
  Spot spotOf(std::int64_t y) const;
  LabelText* labelFor(std::int64_t label);
  void finishBefore(std::int64_t page);
  void handOut(Page&& page);

  PageSink sink_;
  std::int64_t perPage_;
  std::int64_t firstLabel_;  // start - 1
  bool marked_ = false;      // a label start was given: the label below is fixed
  std::int64_t markLabel_ = 0;
  std::int64_t markTop_ = 0;
  std::int64_t lastInked_ = -1;  // the label of the last glyph or image
  std::int64_t firstOpen_ = 0;   // the pages before it are out
  std::deque<Page> open_;
  std::int64_t blanksDue_ = 0;  // pages with nothing on them, out only before one with something
  std::int64_t pagesOut_ = 0;
  std::int64_t inked_ = 0;
};

}  // namespace emulator
