// Arbitrary printer bytes through the emulated printer's head, fed in two reads cut at a
// place the input chooses, on both models, and laid out on a sheet.
//
// Input layout: byte 0 picks the model (low bit) and byte 1 where the stream is cut; the rest
// is the stream.
//
// Checked: the same glyphs whether the stream comes in one read or two; never more glyphs
// than bytes, nor more lines than line feeds; each glyph in one of the four pitches, at a
// column no further than the bytes could move the head; every glyph lands on one of the
// pages the layout gives, in a slot of the sheet and a line of its label.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "emulator/interpreter.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto model = (data[0] & 1) != 0 ? emulator::PrinterModel::kTwentyFourPin : emulator::PrinterModel::kNinePin;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  const std::size_t cut = stream.empty() ? 0 : data[1] % (stream.size() + 1);

  emulator::Interpreter whole(model);
  whole.feed(stream);
  emulator::Interpreter split(model);
  split.feed(stream.first(cut));
  split.feed(stream.subspan(cut));
  check(whole.glyphs() == split.glyphs());
  check(whole.line() == split.line());

  std::size_t lineFeeds = 0;
  for (const std::uint8_t b : stream) lineFeeds += b == 10 ? 1 : 0;
  check(whole.glyphs().size() <= stream.size());
  check(whole.line() >= 0 && static_cast<std::size_t>(whole.line()) <= lineFeeds);
  for (const emulator::Glyph& g : whole.glyphs()) {
    check(g.advance == 6 || g.advance == 7 || g.advance == 10 || g.advance == 12);
    check(g.x >= 0 && g.x <= static_cast<std::int64_t>(12 * stream.size()));
    check(g.line <= whole.line());
  }

  const emulator::Stock& sheet = emulator::builtInStock()[1];
  emulator::Placement placement;
  placement.start = 1 + data[1] % sheet.labelsPerPage();
  const std::int64_t last = whole.glyphs().empty() ? 0 : emulator::pageOfLine(sheet, placement, whole.glyphs().back().line);
  std::size_t placed = 0;
  for (const emulator::Page& page : emulator::layOut(whole.glyphs(), sheet, placement, 0, last)) {
    for (const emulator::LabelText& label : page.labels) {
      check(label.slot >= 0 && label.slot < sheet.labelsPerPage());
      for (const emulator::Glyph& g : label.glyphs) check(g.line >= 0 && g.line < emulator::kLinesPerInch);
      placed += label.glyphs.size();
    }
  }
  check(placed == whole.glyphs().size());
  return 0;
}
