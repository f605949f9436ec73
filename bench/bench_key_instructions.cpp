// CPU instructions per typed key, counted by valgrind's callgrind (the same count on every
// run, unlike a time). The program runs under callgrind in a pseudo-terminal twice with the
// same start and end: the main menu, "N", then K and then 2K ordinary characters typed one at
// a time at LINE 1:, then the Break. The difference of the two totals, divided by K, is the
// cost of one key: its decoding, the line editor, the screen and the terminal update.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "bench/session_support.h"

namespace {

using namespace bench;

constexpr int kKeys = 100;  // K; 2K must fit in a line of 255 characters
constexpr int kColumns = 80;

// One run under callgrind with `keys` typed characters; the instructions it took in all.
unsigned long long instructionsFor(const std::string& valgrind, int keys) {
  const TempDirectory dir;
  makeLabelFiles(dir.path(), 1);  // one label file: no error pause before the main menu
  const TempDirectory work;
  const fs::path out = work.path() / "callgrind.out";
  PtyProgram::Launch launch = tagwellLaunch(dir.path(), work.path() / "LPT1.PRN");
  launch.argv = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out.string(),
                 "--log-file=" + (work.path() / "valgrind.log").string(), launch.argv.front()};
  PtyProgram program(launch);
  if (!program.waitFor([&] { return waitsAt(program, kMainMenu); }, 120s)) giveUp(program, "no main menu under valgrind");
  program.send("N\r");
  if (!program.waitFor([&] { return waitsAt(program, kFirstLine); }, 30s)) giveUp(program, "no LINE 1: question");
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789.";
  for (int i = 0; i < keys; ++i) {
    const char c = alphabet[static_cast<std::size_t>(i) % alphabet.size()];
    const int next = (kFirstLine.row - 1) * kColumns + kFirstLine.column + i;  // 0-based cell after it
    program.send(std::string(1, c));
    if (!program.waitFor([&] { return program.cursorShownAt(next / kColumns + 1, next % kColumns + 1); }, 30s)) {
      giveUp(program, "a typed character was not shown");
    }
  }
  program.send("\x03");
  const std::optional<int> status = program.waitExit(120s);
  if (!status) giveUp(program, "the program did not end under valgrind");
  const std::optional<unsigned long long> total = totalInstructions(out);
  if (!total) giveUp(program, "callgrind wrote no total (see its log)");
  return *total;
}

void run() {
  printHeading("CPU instructions per typed key (valgrind --tool=callgrind), at LINE 1:, one key at a time");
  const std::optional<std::string> valgrind = findOnPath("valgrind");
  if (!valgrind) {
    std::printf("  skipped: valgrind is not on PATH\n");
    return;
  }
  for (int pass = 1; pass <= 2; ++pass) {
    const unsigned long long once = instructionsFor(*valgrind, kKeys);
    const unsigned long long twice = instructionsFor(*valgrind, 2 * kKeys);
    const double perKey = (static_cast<double>(twice) - static_cast<double>(once)) / kKeys;
    std::printf("  pass %d: I(%d keys) = %llu, I(%d keys) = %llu: (I(2K) - I(K)) / K = %.0f instructions per key\n", pass, kKeys,
                once, 2 * kKeys, twice, perKey);
    std::fflush(stdout);
  }
}

}  // namespace

int main() { return bench::runBenchmark("bench_key_instructions", run); }
