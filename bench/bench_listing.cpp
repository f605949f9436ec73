// The label files on the real disk: the listing of the main screen over a directory of
// 10,000 label files among 10,000 others, and the opening and the safe save of one label.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "console/directory.h"
#include "console/posix/posix_disk.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_file.h"
#include "tests/support/fakes.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

class NoKeys final : public console::KeySource {
 public:
  std::optional<console::Key> waitKey() override { return console::Key::character('\r'); }
};

// A fresh directory with `labels` label files and as many other files, for one benchmark.
class LabelDirectory {
 public:
  explicit LabelDirectory(int labels) {
    for (int i = 0; i < labels; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "L%05d.TGW", i);
      std::ofstream(folder_ / name) << "LINE\r\n\x1a";
      std::snprintf(name, sizeof name, "other%05d.txt", i);
      std::ofstream(folder_ / name) << "other";
    }
  }
  const fs::path& path() const { return folder_.path(); }

 private:
  testing_support::TemporaryFolder folder_{"tagwell-bench"};
};

struct Layer {
  explicit Layer(const fs::path& dir) : disk(dir.c_str()) { screen.start(); }
  testing_support::StillClock clock;
  testing_support::SilentSpeaker speaker;
  console::Screen screen{clock, speaker};
  NoKeys keys;
  testing_support::NoBreaks breaks;
  console::Keyboard keyboard{screen, keys, breaks};
  console::PosixDisk disk;
  console::TextFile files{disk, screen, keyboard, {nullptr, nullptr, nullptr}};
  console::Directory directory{disk, screen, files};
};

void BM_ListLabelFiles(benchmark::State& state) {
  const LabelDirectory dir(static_cast<int>(state.range(0)));
  Layer layer(dir.path());
  for (auto _ : state) {
    layer.screen.clear();
    layer.screen.moveCursor(14, 1);
    layer.directory.list("*.TGW");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListLabelFiles)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadLabel(benchmark::State& state) {
  const LabelDirectory dir(0);
  Layer layer(dir.path());
  layer.files.openForWriting(1, "LABEL.TGW");
  for (const char* line : {"JOHN SMITH", "1 MAIN ST", "SPRINGFIELD", "IL 62701", "555-1234"}) layer.files.writeLine(1, line);
  layer.files.closeAll();
  for (auto _ : state) {
    layer.files.openForReading(1, "LABEL.TGW");
    for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(layer.files.readLine(1));
    if (!layer.files.atEnd(1)) benchmark::DoNotOptimize(layer.files.readLine(1));
    layer.files.closeAll();
  }
}
BENCHMARK(BM_OpenAndReadLabel)->Unit(benchmark::kMicrosecond);

// The save's cost is mostly the flush to the disk that keeps the old label safe.
void BM_SaveLabel(benchmark::State& state) {
  const LabelDirectory dir(0);
  Layer layer(dir.path());
  for (auto _ : state) {
    layer.files.openForWriting(1, "LABEL.TGW");
    for (const char* line : {"JOHN SMITH", "1 MAIN ST", "SPRINGFIELD", "IL 62701", "555-1234"}) {
      layer.files.writeLine(1, line);
    }
    layer.files.closeAll();
  }
}
BENCHMARK(BM_SaveLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
