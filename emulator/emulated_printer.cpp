#include "emulator/emulated_printer.h"

#include <stdexcept>

namespace emulator {

EmulatedPrinter::EmulatedPrinter(Stock stock, Placement placement, PrinterModel model, PageLayout::PageSink sink)
    : stock_(std::move(stock)), placement_(placement), model_(model), sink_(std::move(sink)),
      layout_(std::make_unique<PageLayout>(stock_, placement_, sink_)),
      head_(std::make_unique<Interpreter>(model_, *layout_)) {}

void EmulatedPrinter::restock(Stock stock) {
  if (fed_) throw std::logic_error("the stock is changed only before the first byte");
  checkPlacement(stock, placement_);
  head_.reset();
  layout_.reset();
  stock_ = std::move(stock);
  layout_ = std::make_unique<PageLayout>(stock_, placement_, sink_);
  head_ = std::make_unique<Interpreter>(model_, *layout_);
}

void EmulatedPrinter::feed(std::span<const std::uint8_t> bytes) {
  fed_ = fed_ || !bytes.empty();
  // Fed in pieces, so that a page goes out as soon as the head leaves it even when a single
  // read holds many pages.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    head_->feed(bytes.subspan(at, std::min(kPiece, bytes.size() - at)));
    layout_->headAt(head_->y());
  }
}

void EmulatedPrinter::markLabelStart() {
  head_->flush();
  layout_->labelStart(head_->y());
}

void EmulatedPrinter::cut() {
  head_->flush();
  layout_->cut();
}

void EmulatedPrinter::finish() {
  head_->flush();
  layout_->finish();
}

}  // namespace emulator
