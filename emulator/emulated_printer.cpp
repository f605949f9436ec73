#include "emulator/emulated_printer.h"

namespace emulator {

EmulatedPrinter::EmulatedPrinter(Stock stock, Placement placement, PrinterModel model, PageLayout::PageSink sink)
    : stock_(std::move(stock)), placement_(placement), layout_(stock_, placement_, std::move(sink)),
      head_(model, layout_) {}

void EmulatedPrinter::feed(std::span<const std::uint8_t> bytes) {
  // Fed in pieces, so that a page goes out as soon as the head leaves it even when a single
  // read holds many pages.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    head_.feed(bytes.subspan(at, std::min(kPiece, bytes.size() - at)));
    layout_.headAt(head_.y());
  }
}

void EmulatedPrinter::markLabelStart() {
  head_.flush();
  layout_.labelStart(head_.y());
}

void EmulatedPrinter::cut() {
  head_.flush();
  layout_.cut();
}

void EmulatedPrinter::finish() {
  head_.flush();
  layout_.finish();
}

}  // namespace emulator
