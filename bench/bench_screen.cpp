// The screen's hot paths, on the grid alone (no terminal): a full redraw of the main screen,
// output that scrolls, the per-key echo of the line editor, and the list format of numbers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "console/number_text.h"
#include "console/screen.h"
#include "tests/support/fakes.h"

namespace {

// Time stands still and tones go nowhere: only the grid work is measured.
struct Fixture {
  Fixture() { screen.start(); }
  testing_support::StillClock clock;
  testing_support::SilentSpeaker speaker;
  console::Screen screen{clock, speaker};
};

const console::Text kRow(80, 'M');

void BM_FullRedraw(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.screen.clear();
    for (int row = 1; row <= console::Screen::kRows; ++row) {
      f.screen.moveCursor(row, 1);
      f.screen.printText(kRow.substr(0, row >= 24 ? 79 : 80));
    }
    benchmark::DoNotOptimize(f.screen.cell(12, 40));
  }
}
BENCHMARK(BM_FullRedraw);

// A long listing: every line end at the bottom scrolls rows 1 to 24.
void BM_ScrollingLines(benchmark::State& state) {
  Fixture f;
  const console::Text line = "LABELFILE.TGW   ";
  f.screen.moveCursor(24, 1);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      f.screen.printText(line);
      f.screen.endLine();
    }
  }
  state.counters["scrolls"] = static_cast<double>(f.screen.scrollCount());
}
BENCHMARK(BM_ScrollingLines)->Unit(benchmark::kMicrosecond);

// The line editor echoes each typed key and moves back over the rest of the line.
void BM_EchoKeys(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.screen.moveCursor(10, 1);
    for (int i = 0; i < 200; ++i) {
      f.screen.echoChar(static_cast<std::uint8_t>('A' + i % 26));
      if (i % 8 == 7) f.screen.echoChar(29);
    }
    benchmark::DoNotOptimize(f.screen.cursorColumn());
  }
}
BENCHMARK(BM_EchoKeys);

void BM_NumberText(benchmark::State& state) {
  const float values[] = {0.0f, 1.0f, 53.0f, -2.5f, 0.0123f, 1.0f / 3.0f, 1234567.5f, 12345678.0f, 1.7e38f};
  for (auto _ : state) {
    for (float v : values) benchmark::DoNotOptimize(console::numberText(v));
  }
}
BENCHMARK(BM_NumberText);

}  // namespace

BENCHMARK_MAIN();
