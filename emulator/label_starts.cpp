#include "emulator/label_starts.h"

#include "label/printed_label.h"

namespace emulator {

namespace {

// The printed label's shape, as the program prints it.
constexpr auto kCarriageReturn = static_cast<std::uint8_t>(label::kPrintedLineEnd[0]);
constexpr auto kLineFeed = static_cast<std::uint8_t>(label::kPrintedLineEnd[1]);
static_assert(label::kPrintedLineEnd.size() == 2);
constexpr int kPrinterWidth = label::kPrintedColumns;
constexpr int kAddressLines = label::kPrintedAddressLines;
constexpr int kLinesALabel = label::kLinesALabel;
constexpr std::uint8_t kEscape = 27;

}  // namespace

void LabelStartFinder::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (broken_) return;
    if (afterReturn_) {
      // The program's printer follows every carriage return with a line feed.
      afterReturn_ = false;
      if (b != kLineFeed) {
        broken_ = true;
        return;
      }
      ++offset_;
      endPhysicalLine();
      continue;
    }
    if (b == kCarriageReturn) {
      afterReturn_ = true;
    } else if (b == kLineFeed) {
      broken_ = true;  // a line feed of its own is not one of the program's line ends
      return;
    } else {
      anyByte_ = true;
      if (b >= 32) {
        ++printable_;
        if (!afterEscape_) codesOnly_ = false;
        if (printable_ > kPrinterWidth) {
          broken_ = true;
          return;
        }
      }
      afterEscape_ = b == kEscape;
    }
    ++offset_;
  }
}

void LabelStartFinder::endPhysicalLine() {
  const int printable = printable_;
  const bool codesOnly = codesOnly_ && anyByte_ && printable > 0;
  const bool empty = !anyByte_;
  printable_ = 0;
  codesOnly_ = true;
  anyByte_ = false;
  afterEscape_ = false;

  if (pendingCodes_ > 0) {
    // Codes alone on the line before the first line: the printer's fit test ended the line
    // because the first line did not fit after them, or they stood before an empty one.
    const int column = pendingCodes_;
    pendingCodes_ = 0;
    if (printable <= kPrinterWidth - column) endLogicalLine(false);
  } else if (logicalLines_ == 0 && !lineOpen_ && codesOnly && printable < kPrinterWidth) {
    pendingCodes_ = printable;
    return;
  }
  lineHasText_ = lineHasText_ || !empty;
  if (printable == kPrinterWidth) {
    lineOpen_ = true;  // the printer's own line end: the line goes on
    return;
  }
  lineOpen_ = false;
  const bool wasEmpty = !lineHasText_;
  lineHasText_ = false;
  endLogicalLine(wasEmpty);
}

void LabelStartFinder::endLogicalLine(bool empty) {
  if (logicalLines_ >= kAddressLines && !empty) broken_ = true;
  if (++logicalLines_ == kLinesALabel) {
    logicalLines_ = 0;
    ++labels_;
    if (onStart_) onStart_(offset_);
  }
}

bool LabelStartFinder::finish() {
  if (broken_ || afterReturn_ || labels_ == 0) return false;
  // After the last label: nothing, or codes with no line end.
  const bool trailingCodes = !anyByte_ || (codesOnly_ && printable_ < kPrinterWidth);
  return logicalLines_ == 0 && !lineOpen_ && pendingCodes_ == 0 && trailingCodes;
}

}  // namespace emulator
