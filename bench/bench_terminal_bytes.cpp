// Bytes the program sends to the terminal: for each ordinary character typed into a label
// line, and for a full redraw of the main screen, beside the text that screen shows. The same
// line is typed into GNU Readline (python3's input() on a terminal) in the same kind of
// pseudo-terminal, for comparison.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/session_support.h"

namespace {

using namespace bench;

constexpr int kColumns = 80;
constexpr int kTypedKeys = 250;  // a line holds at most 255 characters
constexpr int kRedraws = 3;
constexpr double kBytesPerKeyGoal = 16;
constexpr double kRedrawGoal = 2;  // bytes per visible character

// Ordinary characters only: letters, digits, blanks and signs.
std::string typingScript() {
  const std::string sentence = "The quick brown fox jumps over the lazy dog; 1234 Main St. #5, Springfield. ";
  std::string script;
  while (script.size() < kTypedKeys) script += sentence;
  script.resize(kTypedKeys);
  return script;
}

struct Typing {
  std::uint64_t total = 0;
  std::uint64_t most = 0;
  int keys = 0;
  double perKey() const { return keys > 0 ? static_cast<double>(total) / keys : 0; }
};

// Types `script` one key at a time from the answer's first cell at (row, column), waiting for
// each character's echo and the output after it before the next key, so that every byte is
// counted for the key that caused it.
Typing typeLine(PtyProgram& program, int row, int column, const std::string& script) {
  Typing typing;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const int at = (row - 1) * kColumns + (column - 1) + static_cast<int>(i);
    const int cellRow = at / kColumns + 1;
    const int cellColumn = at % kColumns + 1;
    const int nextRow = (at + 1) / kColumns + 1;
    const int nextColumn = (at + 1) % kColumns + 1;
    const char32_t c = static_cast<unsigned char>(script[i]);
    const std::uint64_t before = program.bytesReceived();
    program.send(script.substr(i, 1));
    const bool echoed = program.waitFor(
        [&] {
          // A terminal may hold the cursor on the last column until the next character comes.
          return program.cellAt(cellRow, cellColumn) == c &&
                 (program.cursorShownAt(nextRow, nextColumn) ||
                  (cellColumn == kColumns && program.cursorShownAt(cellRow, cellColumn)));
        },
        5s);
    if (!echoed) giveUp(program, "a typed character was not shown");
    program.drain(3ms);
    const std::uint64_t bytes = program.bytesReceived() - before;
    typing.total += bytes;
    typing.most = std::max(typing.most, bytes);
    ++typing.keys;
  }
  return typing;
}

Typing typeIntoTagwell(const std::string& script) {
  const TempDirectory dir;
  makeLabelFiles(dir.path(), 1);
  const TempDirectory printerDir;
  PtyProgram program(tagwellLaunch(dir.path(), printerDir.path() / "LPT1.PRN"));
  if (!program.waitFor([&] { return waitsAt(program, kMainMenu); }, 10s)) giveUp(program, "no main menu");
  program.send("N\r");
  if (!program.waitFor([&] { return waitsAt(program, kFirstLine); }, 5s)) giveUp(program, "no LINE 1: question");
  program.drain(10ms);
  const Typing typing = typeLine(program, kFirstLine.row, kFirstLine.column, script);
  program.send("\x03");  // the Break ends the program
  if (!program.waitExit(5s)) giveUp(program, "the program did not end");
  return typing;
}

std::optional<Typing> typeIntoReadline(const std::string& script) {
  const std::optional<std::string> python = findOnPath("python3");
  if (!python) {
    std::printf("  GNU Readline: skipped: python3 is not on PATH\n");
    return std::nullopt;
  }
  const TempDirectory dir;
  PtyProgram::Launch launch;
  launch.argv = {*python, "-c", "import readline; input(\"LINE 1:\")"};
  launch.env = terminalEnvironment();
  // Readline's defaults, whatever the machine's or the user's key settings.
  launch.env.push_back("INPUTRC=/dev/null");
  launch.directory = dir.path().string();
  PtyProgram program(launch);
  if (!program.waitFor([&] { return program.row(1).starts_with("LINE 1:") && program.cursorShownAt(1, 8); }, 10s)) {
    std::printf("  GNU Readline: skipped: python3 did not show the prompt (no readline module?)\n");
    return std::nullopt;
  }
  program.drain(50ms);
  const Typing typing = typeLine(program, 1, 8, script);
  program.send("\r");
  if (!program.waitExit(5s)) giveUp(program, "python3 did not end");
  return typing;
}

struct Drawing {
  std::uint64_t bytes = 0;
  int nonBlank = 0;
  int textCells = 0;
};

void reportDrawing(const char* what, const Drawing& d, bool withGoal) {
  const double ratio = d.nonBlank > 0 ? static_cast<double>(d.bytes) / d.nonBlank : 0;
  std::printf("  %-52s %5llu bytes; shows %4d non-blank characters (%4d with inner blanks): %.2f bytes each",
              what, static_cast<unsigned long long>(d.bytes), d.nonBlank, d.textCells, ratio);
  if (withGoal) std::printf("  goal <= %.0f: %s", kRedrawGoal, goalWord(ratio <= kRedrawGoal));
  std::printf("\n");
}

Drawing drawing(const PtyProgram& program, std::uint64_t before) {
  return {program.bytesReceived() - before, program.nonBlankCells(), program.textCells()};
}

// The main screen drawn at start-up, the printer-code screen, and the main screen drawn again
// on leaving it ("P", then "6"), in a directory of `labels` label files.
void redraws(int labels) {
  const TempDirectory dir;
  makeLabelFiles(dir.path(), labels);
  const TempDirectory printerDir;
  PtyProgram program(tagwellLaunch(dir.path(), printerDir.path() / "LPT1.PRN"));
  if (!program.waitFor([&] { return waitsAt(program, kMainMenu); }, 10s)) giveUp(program, "no main menu");
  program.drain(20ms);
  const std::string listing = std::to_string(labels) + (labels == 1 ? " label file" : " label files");
  reportDrawing(("main screen at start-up, " + listing).c_str(), drawing(program, 0), false);

  std::vector<Drawing> mainScreens;
  for (int i = 0; i < kRedraws; ++i) {
    program.send("P");
    if (!program.waitFor([&] { return program.cellAt(kMainMenu.row, kMainMenu.column) == U'P'; }, 5s)) giveUp(program, "no echo of P");
    program.drain(3ms);
    std::uint64_t before = program.bytesReceived();
    program.send("\r");
    const bool menu = program.waitFor(
        [&] {
          return program.cursorShownAt(kPrinterChoiceRow, kPrinterChoiceColumn) &&
                 program.row(kPrinterChoiceRow).find(kPrinterChoicePrompt) != std::string::npos;
        },
        5s);
    if (!menu) giveUp(program, "no printer-code menu");
    program.drain(20ms);
    if (i == 0) reportDrawing("printer-code screen", drawing(program, before), false);

    program.send("6");
    if (!program.waitFor([&] { return program.cursorShownAt(kPrinterChoiceRow, kPrinterChoiceColumn + 1); }, 5s)) {
      giveUp(program, "no echo of 6");
    }
    program.drain(3ms);
    before = program.bytesReceived();
    program.send("\r");
    if (!program.waitFor([&] { return waitsAt(program, kMainMenu); }, 5s)) giveUp(program, "no main menu after 6");
    program.drain(20ms);
    mainScreens.push_back(drawing(program, before));
  }
  for (const Drawing& d : mainScreens) {
    if (d.bytes != mainScreens.front().bytes) std::printf("  (the redraws differ: %llu bytes)\n", static_cast<unsigned long long>(d.bytes));
  }
  reportDrawing(("main screen redrawn after P, 6, " + listing).c_str(), mainScreens.front(), true);
  program.send("E\r");
  if (!program.waitExit(5s)) giveUp(program, "the program did not end");
}

void run() {
  printHeading("Bytes sent to the terminal, through a pseudo-terminal (80x25, xterm-256color, UTF-8)");

  const std::string script = typingScript();
  std::printf("  typing %d ordinary characters into one line, one key at a time, bytes written after each:\n", kTypedKeys);
  const Typing tagwell = typeIntoTagwell(script);
  std::printf("  %-52s %6.2f bytes per key (most %llu, %llu in all)  goal <= %.0f: %s\n", "TAGWELL at LINE 1:", tagwell.perKey(),
              static_cast<unsigned long long>(tagwell.most), static_cast<unsigned long long>(tagwell.total), kBytesPerKeyGoal,
              goalWord(tagwell.perKey() <= kBytesPerKeyGoal));
  if (const std::optional<Typing> readline = typeIntoReadline(script)) {
    std::printf("  %-52s %6.2f bytes per key (most %llu, %llu in all)\n", "GNU Readline, python3 input(\"LINE 1:\")", readline->perKey(),
                static_cast<unsigned long long>(readline->most), static_cast<unsigned long long>(readline->total));
    std::printf("  %-52s %6.2f\n", "ratio TAGWELL / Readline", tagwell.perKey() / readline->perKey());
  }
  std::fflush(stdout);

  std::printf("  full screens:\n");
  redraws(1);
  redraws(60);
}

}  // namespace

int main() { return bench::runBenchmark("bench_terminal_bytes", run); }
