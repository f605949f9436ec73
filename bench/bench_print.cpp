// Printing many copies of a label to a file port: the printer's per-operation path (the byte
// run, the column, one write per operation).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "console/printer.h"
#include "console/ports/file_port.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

const console::Text kLabel[6] = {"JOHN Q. PUBLIC", "1234 MAIN STREET", "APARTMENT 5B", "SPRINGFIELD, IL 62701", "", ""};

void BM_PrintLabelCopiesToFile(benchmark::State& state) {
  const testing_support::TemporaryFolder dir{"tagwell-bench"};
  const fs::path file = dir / "LPT1.PRN";
  console::Printer printer(std::make_unique<console::FilePrinterPort>(file.string()));
  printer.setUp();
  const auto copies = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int copy = 0; copy < copies; ++copy) {
      for (const console::Text& line : kLabel) {
        printer.printText(line);
        printer.endLine();
      }
    }
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}

BENCHMARK(BM_PrintLabelCopiesToFile)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
