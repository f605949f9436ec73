// Start-up of the whole program in a pseudo-terminal: from starting the process to the
// main-menu question waiting for a key (its prompt on row 10, the cursor shown at row 10,
// column 53), in directories of 0, 1 and 10,000 label files. With no label file the listing
// raises error 53 and the error recovery holds its message for a fixed pause before the
// question is asked, so there the figure is the time to the first complete main screen with
// the message on row 23; the time to the question after the pause is shown beside it.

#include <signal.h>

#include <cstdio>
#include <functional>

#include "bench/session_support.h"

namespace {

using namespace bench;

constexpr int kRuns = 21;
constexpr int kRunsThroughPause = 3;

constexpr std::string_view kTitle = "TAGWELL  (Make sure CAPS are on)";
constexpr std::string_view kListHeading = "LABEL FILES ON DISK:";
constexpr std::string_view kNoFileMessage = "ERROR # 53 FILE NOT FOUND";

bool showsNoFileScreen(const PtyProgram& program) {
  return program.row(1).starts_with(kTitle) && program.row(12).starts_with(kListHeading) &&
         program.row(23).starts_with(kNoFileMessage);
}

bool waitsAtMainMenu(const PtyProgram& program) { return waitsAt(program, kMainMenu); }

// Milliseconds from starting the program to the output that made `ready` hold.
double timeToScreen(const fs::path& dir, const std::function<bool(const PtyProgram&)>& ready) {
  const TempDirectory printerDir;
  const auto started = SteadyClock::now();
  PtyProgram program(tagwellLaunch(dir, printerDir.path() / "LPT1.PRN"));
  if (!program.waitFor([&] { return ready(program); }, 20s)) giveUp(program, "the screen looked for did not appear");
  const double ms = std::chrono::duration<double, std::milli>(program.lastOutput() - started).count();
  if (waitsAtMainMenu(program)) {
    program.send("E\r");
  } else {
    // In the error recovery's pause: ended from outside, as a user closing the window would.
    program.signal(SIGTERM);
  }
  if (!program.waitExit(5s)) giveUp(program, "the program did not end");
  return ms;
}

// For comparison: starting the same binary only to print its version and end (the loading of
// the program and its libraries, without the terminal or the label program).
double timeToVersion() {
  const TempDirectory dir;
  PtyProgram::Launch launch = tagwellLaunch(dir.path(), dir.path() / "LPT1.PRN");
  launch.argv.push_back("--version");
  const auto started = SteadyClock::now();
  PtyProgram program(launch);
  if (!program.waitFor([&] { return program.row(1).starts_with("tagwell "); }, 10s)) giveUp(program, "tagwell --version showed nothing");
  const double ms = std::chrono::duration<double, std::milli>(program.lastOutput() - started).count();
  if (!program.waitExit(10s)) giveUp(program, "tagwell --version did not end");
  return ms;
}

Summary measure(const fs::path& dir, int runs, const std::function<bool(const PtyProgram&)>& ready) {
  timeToScreen(dir, ready);  // a first run to fill the caches, not counted
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(timeToScreen(dir, ready));
  return summarize(times);
}

void report(const char* what, const Summary& s, double goalMs) {
  std::printf("  %-62s median %7.2f ms  (min %.2f, max %.2f; %zu runs)", what, s.median, s.min, s.max, s.runs);
  if (goalMs > 0) std::printf("  goal < %.0f ms: %s", goalMs, goalWord(s.median < goalMs));
  std::printf("\n");
  std::fflush(stdout);
}

void run() {
  printHeading("Start-up to the main-menu question, through a pseudo-terminal (80x25, xterm-256color)");

  timeToVersion();
  std::vector<double> versionTimes;
  for (int i = 0; i < kRuns; ++i) versionTimes.push_back(timeToVersion());
  report("for comparison: tagwell --version, to its output", summarize(versionTimes), 0);

  const TempDirectory empty;
  report("0 label files: to the main screen with error 53 on row 23", measure(empty.path(), kRuns, showsNoFileScreen), 20);
  report("0 label files: to the question, after the error's pause", measure(empty.path(), kRunsThroughPause, waitsAtMainMenu), 0);

  const TempDirectory one;
  makeLabelFiles(one.path(), 1);
  report("1 label file: to the question", measure(one.path(), kRuns, waitsAtMainMenu), 20);

  const TempDirectory many;
  makeLabelFiles(many.path(), 10000, 10000);
  report("10,000 label files + 10,000 other files: to the question", measure(many.path(), kRuns, waitsAtMainMenu), 100);
}

}  // namespace

int main() { return bench::runBenchmark("bench_startup", run); }
