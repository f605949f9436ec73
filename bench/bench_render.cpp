// The emulated printer's pictures: 1,000 labels of continuous stock to one PDF (the goal: under
// a second and under 1 MB), and one full sheet of 30 labels to a PNG at 300 dpi (the goal:
// under 100 ms), and one label of four address lines as ZPL at a Zebra printhead's dots (the goal:
// at most 4 KB on the wire at 203 dpi, zpl_bytes; emphasized as TAGWELL's code 1 prints it, or
// plain, the second argument). Each run goes from the printer's bytes to the finished file's bytes in memory:
// the head, the layout and the drawing.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "emulator/emulated_printer.h"
#include "emulator/label_templates.h"
#include "emulator/renderer.h"

namespace {

// What TAGWELL sends for `copies` copies of one label, with the emphasized code before them.
std::string printRun(int copies) {
  std::string stream = "\x1b" "E\x07";
  for (int copy = 1; copy <= copies; ++copy) {
    stream += "JOHN Q. PUBLIC " + std::to_string(copy) + "\r\n1234 MAIN STREET\r\nAPARTMENT 5B\r\nSPRINGFIELD, IL 62701\r\n\r\n\r\n";
  }
  return stream;
}

struct Fed {
  emulator::Stock stock;
  emulator::Placement placement;
  std::vector<emulator::Page> pages;
};

Fed fed(const std::string& stock, const std::string& stream) {
  Fed out{emulator::lookUpStock(stock, emulator::templateFolder(std::nullopt)), {}, {}};
  emulator::EmulatedPrinter printer(out.stock, out.placement, emulator::PrinterModel::kNinePin,
                                    [&out](emulator::Page&& page) { out.pages.push_back(std::move(page)); });
  printer.feed({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()});
  printer.finish();
  return out;
}

emulator::Sink counting(std::size_t& bytes) {
  return [&bytes](const unsigned char*, std::size_t size) {
    bytes += size;
    return true;
  };
}

void BM_ContinuousLabelsToPdf(benchmark::State& state) {
  const emulator::Renderer renderer;
  const std::string stream = printRun(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const Fed printed = fed("continuous", stream);
    renderer.writePdf(printed.stock, printed.placement, printed.pages, counting(bytes));
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ContinuousLabelsToPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SheetToPng(benchmark::State& state) {
  const emulator::Renderer renderer;
  const std::string stream = printRun(30);
  const auto dpi = static_cast<double>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const Fed printed = fed("avery-5160", stream);
    renderer.writePng(printed.stock, printed.placement, printed.pages.at(0), dpi, counting(bytes));
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SheetToPng)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_AddressLabelToZpl(benchmark::State& state) {
  const emulator::Renderer renderer;
  std::string stream = printRun(1);
  if (state.range(1) == 0) stream.erase(0, 3);  // plain: without the emphasized code
  const std::optional<emulator::ZplResolution> resolution = emulator::zplResolution(std::to_string(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const Fed printed = fed("continuous", stream);
    renderer.writeZpl(printed.stock, printed.placement, printed.pages.at(0), *resolution, counting(bytes));
  }
  state.counters["zpl_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AddressLabelToZpl)->ArgsProduct({{203, 300, 600}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
