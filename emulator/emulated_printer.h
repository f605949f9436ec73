#pragma once
// The emulated printer as a whole: the head reading the stream, on a stock, with the user's
// placement; each page goes to the sink as soon as the head has left it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "emulator/interpreter.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"

namespace emulator {

class EmulatedPrinter {
 public:
  // Throws StockError when the placement does not fit the stock.
  EmulatedPrinter(Stock stock, Placement placement, PrinterModel model, PageLayout::PageSink sink = {});
  EmulatedPrinter(const EmulatedPrinter&) = delete;
  EmulatedPrinter& operator=(const EmulatedPrinter&) = delete;

  // Where the finished pages go from now on.
  void setSink(PageLayout::PageSink sink) {
    sink_ = sink;
    layout_->setSink(std::move(sink));
  }
  // Before the first byte: the printer prints on this stock instead, from its power-on state.
  // Throws StockError when the placement does not fit it, std::logic_error once fed.
  void restock(Stock stock);
  // The pages drawn from now on have every glyph inside these margins.
  void setMargins(const Margins& margins) { placement_.margins = margins; }

  void feed(std::span<const std::uint8_t> bytes);
  // A label of a print run starts with the next byte: on sheet stock it goes on a label of
  // its own, however many lines the one before it took (see PageLayout::labelStart).
  void markLabelStart();
  // The line the head holds is printed (a print job has ended).
  void flushLine() { head_->flush(); }
  // Every page with something on it goes out now, the head's own too (see PageLayout::cut).
  void cut();
  // The end of the stream: the rest goes out (see PageLayout::finish).
  void finish();
  // Copies of the pages still open, for a picture of everything so far.
  std::vector<Page> openPages() const { return layout_->openPages(); }

  // Glyphs and images printed so far.
  std::int64_t inked() const { return layout_->inked(); }
  // Whether any byte has come.
  bool fed() const { return fed_; }

  const Stock& stock() const { return stock_; }
  const Placement& placement() const { return placement_; }

 private:
  Stock stock_;
  Placement placement_;
  PrinterModel model_;
  PageLayout::PageSink sink_;
  // Made again for another stock (the layout keeps the stock, the head its output).
  std::unique_ptr<PageLayout> layout_;
  std::unique_ptr<Interpreter> head_;
  bool fed_ = false;
};

}  // namespace emulator
