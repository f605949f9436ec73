// The commands over the real disk: exporting 10,000 label files as CSV. (The import is timed
// as users run it, beside a bare loop creating as many files, by bench_import.)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bulk/label_export.h"
#include "console/posix/posix_disk.h"
#include "label/label_file.h"
#include "label/label_names.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

void BM_Export(benchmark::State& state) {
  const testing_support::TemporaryFolder folder("tagwell-bench");
  const fs::path& dir = folder.path();
  {
    console::PosixDisk disk(dir.c_str());
    for (int i = 0; i < state.range(0); ++i) {
      label::saveLabel(disk, label::labelNamed("L" + std::to_string(i))->disk,
                       {"Person " + std::to_string(i), "1 Main St, Apt 4", "Springfield", "IL 62701", "555-1234"},
                       console::SaveMode::NewName);
    }
  }
  for (auto _ : state) {
    console::PosixDisk disk(dir.c_str());
    std::ostringstream out, err;
    if (bulk::exportLabels({}, {}, disk, out, err) != 0) std::abort();
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Export)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
