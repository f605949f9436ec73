// The commands over the real disk: importing 100,000 CSV rows into a fresh directory, beside
// a bare C loop that creates as many files of one block there, and exporting 10,000 label
// files as CSV.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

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

// The floor for an import: each file created under its new name, one block written, closed.
void BM_BareCreateLoop(benchmark::State& state) {
  char block[128] = "Person 1\r\n1 Main St\r\nSpringfield\r\nIL 62701\r\n555-1234\r\n\x1a";
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<testing_support::TemporaryFolder>("tagwell-bench");
    state.ResumeTiming();
    const int dir = ::open(folder->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < state.range(0); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "PERSON%d.TGW", i);
      const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block) || ::close(fd) != 0) {
        std::abort();
      }
    }
    ::close(dir);
    state.PauseTiming();
    folder.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareCreateLoop)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Export(benchmark::State& state) {
  const testing_support::TemporaryFolder folder("tagwell-bench");
  const fs::path& dir = folder.path();
  {
    console::PosixDisk disk(dir.c_str());
    bulk::FileLayer layer(disk);
    for (int i = 0; i < state.range(0); ++i) {
      layer.files.openForWriting(1, "L" + std::to_string(i) + ".TGW", console::SaveMode::NewName);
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
