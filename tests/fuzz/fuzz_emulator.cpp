// Arbitrary printer bytes through the emulated printer's head, fed in two reads cut at a
// place the input chooses, on both models, and laid out on a sheet with label starts.
//
// Input layout: byte 0 picks the model (low bit) and byte 1 where the stream is cut and the
// label to start at; the rest is the stream.
//
// Checked: the same glyphs and images whether the stream comes in one read or two; never more
// glyphs than bytes; each glyph at one of the head's widths, within the carriage; every glyph
// lands on a page in a slot of the sheet, below its label's top; the pages come out in order,
// each once; never more glyphs placed than bytes; each label's fitted text draws each glyph at
// most once, every character whole inside the label's edge and above its foot.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "emulator/interpreter.h"
#include "emulator/label_fit.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Recorder : emulator::HeadOutput {
  void glyph(const emulator::Glyph& g) override { glyphs.push_back(g); }
  void image(emulator::BitImage&& i) override { images.push_back(std::move(i)); }
  std::vector<emulator::Glyph> glyphs;
  std::vector<emulator::BitImage> images;
};

// The label's text fitted as the renderer fits it: each glyph drawn at most once, each
// character ending inside the label's edge, its baseline above the label's foot.
void checkFitted(const emulator::LabelText& label, const emulator::TextFrame& frame) {
  constexpr double kTolerance = 1e-6;
  const emulator::FittedLabel fitted = emulator::fitLabel(label, frame, emulator::FitMode::kNarrow);
  check(fitted.glyphs.size() <= label.glyphs.size());
  std::vector<bool> drawn(label.glyphs.size());
  for (const emulator::PlacedGlyph& p : fitted.glyphs) {
    const auto index = static_cast<std::size_t>(p.glyph - label.glyphs.data());
    check(index < label.glyphs.size() && !drawn[index]);
    drawn[index] = true;
    check(p.height > 0 && p.height <= 1);
    if (p.glyph->character == U' ') continue;
    check(p.x + p.advance <= frame.across + kTolerance);
    const double baseline = 0.75 / emulator::kLinesPerInch * (p.glyph->doubleHeight ? 2 : 1) * p.height;
    check(p.y + baseline <= frame.down + kTolerance);
  }
}

bool widthOfTheHead(int advance) {
  for (const int pitch : {36, 42, 48, 60, 72}) {
    if (advance == pitch || advance == 2 * pitch) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto model = (data[0] & 1) != 0 ? emulator::PrinterModel::kTwentyFourPin : emulator::PrinterModel::kNinePin;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  const std::size_t cut = stream.empty() ? 0 : data[1] % (stream.size() + 1);

  Recorder whole;
  emulator::Interpreter wholeHead(model, whole);
  wholeHead.feed(stream);
  wholeHead.flush();
  Recorder split;
  emulator::Interpreter splitHead(model, split);
  splitHead.feed(stream.first(cut));
  splitHead.feed(stream.subspan(cut));
  splitHead.flush();
  check(whole.glyphs == split.glyphs);
  check(whole.images == split.images);
  check(wholeHead.y() == splitHead.y());

  check(whole.glyphs.size() <= stream.size());
  for (const emulator::Glyph& g : whole.glyphs) {
    check(widthOfTheHead(g.advance));
    check(g.x >= 0 && g.x + g.advance <= 8 * emulator::kUnitsPerInch);
    check(g.y >= 0);
  }

  // The same stream on a sheet, a label start at the cut.
  const emulator::Stock& sheet = emulator::builtInStock()[1];
  emulator::Placement placement;
  placement.start = 1 + data[1] % sheet.labelsPerPage();
  std::int64_t lastPage = -1;
  std::size_t placed = 0;
  emulator::PageLayout layout(sheet, placement, [&](emulator::Page&& page) {
    check(page.number > lastPage);
    lastPage = page.number;
    for (const emulator::LabelText& label : page.labels) {
      check(label.slot >= 0 && label.slot < sheet.labelsPerPage());
      check(label.number >= 1);
      for (const emulator::Glyph& g : label.glyphs) check(g.y >= 0);
      checkFitted(label, emulator::textFrame(sheet, placement));
      placed += label.glyphs.size();
    }
  });
  emulator::Interpreter head(model, layout);
  head.feed(stream.first(cut));
  head.flush();
  layout.labelStart(head.y());
  head.feed(stream.subspan(cut));
  head.flush();
  layout.finish();
  check(lastPage >= 0);
  // The label start prints the line the head holds, which DEL and CAN can then no longer take
  // back: compared with the bytes, not with the stream read whole.
  check(placed <= stream.size());
  return 0;
}
