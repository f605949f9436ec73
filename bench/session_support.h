#pragma once
// What the end-to-end benchmarks share: the program under test started in a pseudo-terminal
// in a directory of its own, the program's questions as places on the screen, directories of
// label files, and the figures' summary lines.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pty/pty_program.h"
#include "tests/support/temporary_folder.h"

namespace bench {

namespace fs = std::filesystem;
using pty::PtyProgram;
using pty::SteadyClock;
using namespace std::chrono_literals;

// The program's questions: the prompt on row 10 from column 1, and where the answer is typed.
struct Question {
  std::string_view prompt;
  int row;
  int column;  // of the answer
};
inline constexpr Question kMainMenu{"(O)ld File, (N)ew File, (P)rinter Codes, or (E)xit :", 10, 53};
inline constexpr Question kEdit{"EDIT Y/N?:", 10, 11};
inline constexpr Question kPrint{"PRINT LABELS? Y/N:", 10, 19};
inline constexpr Question kCopies{"NUMBER OF COPIES:", 10, 18};
inline constexpr Question kFirstLine{"LINE 1:", 5, 8};

inline constexpr std::string_view kPrinterChoicePrompt = "ENTER CHOICE #";
inline constexpr int kPrinterChoiceRow = 22;
inline constexpr int kPrinterChoiceColumn = 46;

// The label program waits at `question`: its prompt on its row, the cursor shown after it.
bool waitsAt(const PtyProgram& program, const Question& question);

// A fresh directory, removed with everything in it at the end.
class TempDirectory {
 public:
  const fs::path& path() const { return folder_.path(); }

 private:
  testing_support::TemporaryFolder folder_{"tagwell-bench"};
};

// `labels` label files L00000.TGW, ... (128 bytes each, as the program saves them) and
// `others` files other00000.txt, ... that the listing passes over.
void makeLabelFiles(const fs::path& dir, int labels, int others = 0);

// The program under test: the one of this build, or the one TAGWELL_BENCH_PROGRAM names (the
// tagwell a package installs, say).
std::string programUnderTest();
// The program under test in `dir`, printing to `printerFile`, with TERM=xterm-256color and
// LANG=C.UTF-8 on an 80 by 25 terminal.
PtyProgram::Launch tagwellLaunch(const fs::path& dir, const fs::path& printerFile);
// The same environment for another program.
std::vector<std::string> terminalEnvironment();

// The full path of `name` found on PATH.
std::optional<std::string> findOnPath(std::string_view name);

// The first lines of every benchmark's output: what it measures, when, and on what machine.
void printHeading(std::string_view title);
// The machine as `nproc` and /proc/cpuinfo tell it.
std::string machineText();

struct Summary {
  double median = 0;
  double min = 0;
  double max = 0;
  std::size_t runs = 0;
};
Summary summarize(std::vector<double> values);

// "met" or "NOT MET".
const char* goalWord(bool met);

// The instructions a run took in all, from the "summary:" (or, failing that, "totals:") line
// of a callgrind output file; nothing when the file has neither.
std::optional<unsigned long long> totalInstructions(const fs::path& file);

// Stops the benchmark: throws, with `what` and a picture of the screen.
[[noreturn]] void giveUp(const PtyProgram& program, std::string_view what);
// Runs a benchmark's body; a failure is reported on the error stream and gives exit status 1.
int runBenchmark(std::string_view name, const std::function<void()>& body);

}  // namespace bench
