// The pdf: port over 1,000 print runs of one label each, as a session that prints one label
// at a time: each run's end waits for the drawing helper's word that the file is written.
// What a run costs should stay flat however many runs came before it; the figures are the
// time per run over the first, the middle and the last hundred runs, and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/ports/port_settings.h"
#include "console/printer.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 1000;
constexpr int kWindow = 100;

const console::Text kLabel[6] = {"JOHN Q. PUBLIC", "1234 MAIN STREET", "APARTMENT 5B", "SPRINGFIELD, IL 62701", "", ""};

console::Printer pdfPrinter(const std::string& path, const char* stock) {
  const std::map<std::string, std::string> settings{{"TAGWELL_LPT1", "pdf:" + path},
                                                    {"TAGWELL_RENDER", TAGWELL_RENDER_BINARY},
                                                    {"TAGWELL_STOCK", stock},
                                                    {"TAGWELL_LPT_TIMEOUT", "60"}};
  console::PrinterSetup setup = console::openPrinterPorts([&](const std::string& name) -> std::optional<std::string> {
    const auto found = settings.find(name);
    if (found == settings.end()) return std::nullopt;
    return found->second;
  });
  return console::Printer(std::move(setup.ports[0]));
}

double msPerRun(const std::vector<double>& seconds, int from) {
  double sum = 0;
  for (int i = from; i < from + kWindow; ++i) sum += seconds[static_cast<std::size_t>(i)];
  return sum / kWindow * 1000;
}

void BM_PdfPortRunsOfOneLabel(benchmark::State& state, const char* stock) {
  const testing_support::TemporaryFolder dir{"tagwell-bench"};
  const std::string path = (dir / "labels.pdf").string();
  std::vector<double> seconds(kRuns);
  for (auto _ : state) {
    console::Printer printer = pdfPrinter(path, stock);
    printer.setUp();
    for (int run = 0; run < kRuns; ++run) {
      const Clock::time_point start = Clock::now();
      printer.startLabel();
      for (const console::Text& line : kLabel) {
        printer.printText(line);
        printer.endLine();
      }
      printer.endJob();
      seconds[static_cast<std::size_t>(run)] = std::chrono::duration<double>(Clock::now() - start).count();
      if (printer.takeJobFailure().status != 0) state.SkipWithError("a job's end failed");
    }
  }
  const double first = msPerRun(seconds, 0);
  const double middle = msPerRun(seconds, kRuns / 2 - kWindow / 2);
  const double last = msPerRun(seconds, kRuns - kWindow);
  state.counters["first100_ms_per_run"] = first;
  state.counters["middle100_ms_per_run"] = middle;
  state.counters["last100_ms_per_run"] = last;
  state.counters["last_over_first"] = last / first;
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

BENCHMARK_CAPTURE(BM_PdfPortRunsOfOneLabel, continuous, "continuous")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PdfPortRunsOfOneLabel, avery_5160, "avery-5160")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
