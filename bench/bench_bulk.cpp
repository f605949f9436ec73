// The commands over the real disk: importing 100,000 CSV rows into a fresh directory, and
// exporting 10,000 label files as CSV.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bulk/file_layer.h"
#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "console/posix/posix_disk.h"
#include "label/label_files.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// A spreadsheet's export: a header, then addresses that differ from row to row, some of
// them quoted, every row named after its first line.
std::string addressRows(int rows) {
  std::string csv = "Addressee,Street,City,ZIP,Tel\r\n";
  char row[160];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(row, sizeof row, "Person %d,\"%d Main St, Apt %d\",Springfield,IL %05d,555-%04d\r\n", i, i % 997,
                  i % 31, i % 100000, i % 10000);
    csv += row;
  }
  return csv;
}

void BM_Import(benchmark::State& state) {
  const std::string csv = addressRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<testing_support::TemporaryFolder>("tagwell-bench");
    state.ResumeTiming();
    {
      console::PosixDisk disk(folder->path().c_str());
      disk.setNewFiles(console::PosixDisk::NewFiles::InPlace);
      bulk::FileLayer layer(disk);
      std::istringstream in(csv);
      std::ostringstream out, err;
      if (bulk::importCsv(in, "bench", {}, layer.files, disk, out, err) != 0) std::abort();
    }
    state.PauseTiming();
    folder.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Import)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Export(benchmark::State& state) {
  const testing_support::TemporaryFolder folder("tagwell-bench");
  const fs::path& dir = folder.path();
  {
    console::PosixDisk disk(dir.c_str());
    disk.setNewFiles(console::PosixDisk::NewFiles::InPlace);
    bulk::FileLayer layer(disk);
    for (int i = 0; i < state.range(0); ++i) {
      layer.files.openForWriting(1, "L" + std::to_string(i) + ".TGW");
      label::writeLabelLines(layer.files, 1, {"Person " + std::to_string(i), "1 Main St, Apt 4", "Springfield",
                                              "IL 62701", "555-1234"});
      layer.files.closeAll();
    }
  }
  for (auto _ : state) {
    console::PosixDisk disk(dir.c_str());
    bulk::FileLayer layer(disk);
    std::ostringstream out, err;
    if (bulk::exportLabels({}, {}, layer.files, layer.directory, out, err) != 0) std::abort();
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Export)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
