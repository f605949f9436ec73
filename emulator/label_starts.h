#pragma once
// Telling a stream that TAGWELL printed from any other, and where each of its labels starts.
//
// TAGWELL prints each label in its printed shape (label/printed_label.h): four address lines
// and two empty lines, each ended by CR LF, with the printer's own line end after 80
// printable bytes (so a long address line takes two or more printer lines) and the
// print-style codes of its code menu, when sent, before the first line of the next label. A stream is TAGWELL's when it is one or more such labels from
// its first byte to its last (codes without a line end may follow the last); every other
// stream runs on as on the printer's paper.

#include <cstdint>
#include <functional>
#include <span>

namespace emulator {

class LabelStartFinder {
 public:
  // The first label starts at the stream's start; each later one's start, in bytes from
  // there, is told as soon as the label before it has ended (so also the end of the last), so
  // that a second reading can mark each start before its bytes. Nothing of them is kept.
  explicit LabelStartFinder(std::function<void(std::uint64_t)> onStart = {}) : onStart_(std::move(onStart)) {}

  // Reads more of the stream.
  void feed(std::span<const std::uint8_t> bytes);
  // At the end of the stream: whether it is TAGWELL's labels.
  bool finish();
  // The labels read whole so far.
  std::uint64_t labels() const { return labels_; }

 private:
  void endPhysicalLine();
  void endLogicalLine(bool empty);

  bool broken_ = false;
  std::uint64_t offset_ = 0;
  // The printer line being read.
  int printable_ = 0;   // bytes of 32 and above, as the program's printer counts its column
  bool codesOnly_ = true;  // each printable byte so far is the letter of an escape sequence
  bool anyByte_ = false;
  bool afterEscape_ = false;
  bool afterReturn_ = false;
  // The label being read.
  int logicalLines_ = 0;    // address and empty lines ended so far
  bool lineOpen_ = false;   // a line of 80 printable bytes went on over the next printer line
  bool lineHasText_ = false;
  int pendingCodes_ = 0;    // a line of codes alone before the first line, held to see what follows
  std::uint64_t labels_ = 0;
  std::function<void(std::uint64_t)> onStart_;
};

}  // namespace emulator
