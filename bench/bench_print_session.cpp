// Printing 1,000 copies of a label through the whole program in a pseudo-terminal, with the
// printer port going to a file and the "PRINTING LABEL #" row updated on the screen: the time
// from the Enter that answers "NUMBER OF COPIES:" until "EDIT Y/N?:" waits again, and the
// bytes sent to the terminal meanwhile.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/session_support.h"

namespace {

using namespace bench;

constexpr int kCopyCount = 1000;
constexpr int kRuns = 7;
constexpr double kGoalSeconds = 0.5;

struct Field {
  std::string text;
  int row;
  int column;  // where the answer is typed
};
const Field kFields[] = {{"JOHN Q. PUBLIC", 5, 8}, {"1234 MAIN STREET", 6, 8}, {"APARTMENT 5B", 7, 8}, {"SPRINGFIELD, IL 62701", 8, 8}, {"555-0100", 5, 51}};

// Bytes one copy puts on the printer: the four address lines and two empty lines, each ended
// by 13, 10; the phone is not printed.
std::uintmax_t bytesPerCopy() {
  std::uintmax_t bytes = 2 * 2;
  for (int i = 0; i < 4; ++i) bytes += kFields[i].text.size() + 2;
  return bytes;
}

struct Printing {
  double seconds = 0;
  std::uint64_t terminalBytes = 0;
  std::uintmax_t printerBytes = 0;
};

void answerAt(PtyProgram& program, const Question& question, std::string_view answer) {
  if (!program.waitFor([&] { return waitsAt(program, question); }, 10s)) giveUp(program, "the question looked for did not come");
  program.send(answer);
}

Printing printCopies() {
  const TempDirectory dir;
  makeLabelFiles(dir.path(), 1);
  const TempDirectory printerDir;
  const fs::path printerFile = printerDir.path() / "LPT1.PRN";
  PtyProgram program(tagwellLaunch(dir.path(), printerFile));

  answerAt(program, kMainMenu, "N\r");
  for (const Field& field : kFields) {
    if (!program.waitFor([&] { return program.cursorShownAt(field.row, field.column); }, 5s)) giveUp(program, "no field question");
    program.send(field.text + "\r");
  }
  answerAt(program, kEdit, "N\r");
  answerAt(program, kPrint, "Y\r");
  const std::string copies = std::to_string(kCopyCount);
  answerAt(program, kCopies, copies);
  const int afterAnswer = kCopies.column + static_cast<int>(copies.size());
  if (!program.waitFor([&] { return program.cursorShownAt(kCopies.row, afterAnswer); }, 5s)) giveUp(program, "no echo of the copies");
  program.drain(5ms);

  const std::uint64_t before = program.bytesReceived();
  const auto enter = SteadyClock::now();
  program.send("\r");
  if (!program.waitFor([&] { return waitsAt(program, kEdit); }, 60s)) giveUp(program, "the edit question did not come back");
  Printing printing;
  printing.seconds = std::chrono::duration<double>(program.lastOutput() - enter).count();
  printing.terminalBytes = program.bytesReceived() - before;

  program.send("\x03");
  if (!program.waitExit(5s)) giveUp(program, "the program did not end");
  std::error_code error;
  printing.printerBytes = fs::file_size(printerFile, error);
  return printing;
}

void run() {
  printHeading("Printing 1,000 copies of a label to a file, through the whole program in a pseudo-terminal");
  std::vector<double> seconds;
  std::vector<double> terminalBytes;
  std::uintmax_t printerBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Printing p = printCopies();
    seconds.push_back(p.seconds);
    terminalBytes.push_back(static_cast<double>(p.terminalBytes));
    printerBytes = p.printerBytes;
    if (p.printerBytes != kCopyCount * bytesPerCopy()) {
      std::printf("  run %d: the printer file holds %ju bytes, not %ju\n", run + 1, p.printerBytes, kCopyCount * bytesPerCopy());
    }
  }
  const Summary time = summarize(seconds);
  const Summary bytes = summarize(terminalBytes);
  std::printf("  Enter of \"NUMBER OF COPIES:\" to \"EDIT Y/N?:\" waiting: median %.3f s (min %.3f, max %.3f; %zu runs)  goal < %.1f s: %s\n",
              time.median, time.min, time.max, time.runs, kGoalSeconds, goalWord(time.median < kGoalSeconds));
  std::printf("  bytes sent to the terminal meanwhile: median %.0f (min %.0f, max %.0f)\n", bytes.median, bytes.min, bytes.max);
  std::printf("  bytes sent to the printer file: %ju (%d copies of %ju)\n", printerBytes, kCopyCount, bytesPerCopy());
}

}  // namespace

int main() { return bench::runBenchmark("bench_print_session", run); }
