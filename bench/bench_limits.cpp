// The figures of the program against its peers, measured side by side in one run, each
// program in its own 80x25 pseudo-terminal: bytes per edit under three terminal types beside
// GNU Readline (a small C program, peer_readline), the main screen's bytes at start,
// instructions per typed key beside Readline, start-up and idle memory beside Readline and a
// bare C program that prints a prompt (peer_bare; peer_bare_cxx the same in C++ with the
// shared C++ runtime, the floor of such a start), and the system calls and time of printing
// to a file. Ends with all of it as one table.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/session_support.h"

namespace {

using namespace bench;

constexpr int kColumns = 80;
const char* const kTerms[] = {"xterm-256color", "screen", "linux"};
constexpr int kStartRuns = 21;
constexpr int kInstructionKeys = 100;  // K; 2K must fit in a line of 255 characters
constexpr int kStraceCopies = 1000;
constexpr int kManyCopies = 100000;
// A copy is four address lines and two empty ones: four texts and six line ends go to the
// printer, each one operation (an empty text sends nothing).
constexpr int kOperationsPerCopy = 4 + 6;

// ---- The programs ----

PtyProgram::Launch withTerm(PtyProgram::Launch launch, const std::string& term) {
  // Only an existing TERM entry is replaced; an environment without one comes back unchanged. The
  // launch is a copy, so the caller's own is not touched.
  for (std::string& entry : launch.env) {
    if (entry.starts_with("TERM=")) entry = "TERM=" + term;
  }
  return launch;
}

// The path is the whole command line: the peers get no arguments.
PtyProgram::Launch peerLaunch(const char* path, const fs::path& dir, const std::string& term) {
  PtyProgram::Launch launch;
  launch.argv = {path};
  launch.env = terminalEnvironment();
  // Readline's defaults, whatever the machine's or the user's key settings.
  launch.env.push_back("INPUTRC=/dev/null");
  launch.directory = dir.string();
  return withTerm(launch, term);
}

// Where each program's line is typed, and how it is brought there.
struct Editor {
  const char* name;
  int row;
  int column;            // of the line's first character
  std::string toInsert;  // keys that make typing insert rather than overwrite; not counted
  // Gives a new process waiting at an empty line. The directory must outlive it, so callers
  // declare the directory first.
  std::function<std::unique_ptr<PtyProgram>(const std::string& term, const fs::path& dir)> start;
};

// Each key is sent only once its question is on the screen, so no answer reaches the wrong prompt.
// The last drain takes in what is left of the screen's output, which would otherwise count towards
// the first edit.
std::unique_ptr<PtyProgram> startTagwell(const std::string& term, const fs::path& dir) {
  makeLabelFiles(dir, 1);
  auto program = std::make_unique<PtyProgram>(withTerm(tagwellLaunch(dir, dir / "LPT1.PRN"), term));
  if (!program->waitFor([&] { return waitsAt(*program, kMainMenu); }, 10s)) giveUp(*program, "no main menu");
  program->send("N\r");
  if (!program->waitFor([&] { return waitsAt(*program, kFirstLine); }, 5s)) giveUp(*program, "no LINE 1: question");
  program->drain(20ms);
  return program;
}

std::unique_ptr<PtyProgram> startReadline(const std::string& term, const fs::path& dir) {
  auto program = std::make_unique<PtyProgram>(peerLaunch(PEER_READLINE, dir, term));
  // The prompt has seven characters, so the typed line begins in column 8, as kReadline says.
  if (!program->waitFor([&] { return program->row(1).starts_with("LINE 1:") && program->cursorShownAt(1, 8); }, 10s)) {
    giveUp(*program, "peer_readline showed no prompt");
  }
  program->drain(20ms);
  return program;
}

const Editor kTagwell{"TAGWELL", kFirstLine.row, kFirstLine.column, "\x12", startTagwell};  // Ctrl-R: Insert
// Readline inserts by default, so it needs no key for that.
const Editor kReadline{"Readline", 1, 8, "", startReadline};

// ---- Bytes per edit ----

struct EditBytes {
  // The first two are averages over several keys; backspace and insert are the bytes of a single
  // key.
  double perCharacter = 0;
  double left = 0;
  double backspace = 0;
  double insert = 0;
  double rowEnd = 0;  // bytes beyond one a character at each row end
};

// Sends `keys`, waits until `done` holds and the output has stopped; the bytes it took.
std::uint64_t bytesFor(PtyProgram& program, std::string_view keys, const std::function<bool()>& done, const char* what) {
  // The count is a difference of the running total, so output still under way from an earlier key
  // would be charged to this one. That is why each measurement ends with a drain.
  const std::uint64_t before = program.bytesReceived();
  program.send(keys);
  if (!program.waitFor(done, 5s)) giveUp(program, what);
  // The condition can hold before the last bytes have arrived; those belong to this edit as well.
  program.drain(3ms);
  return program.bytesReceived() - before;
}

// The cell `i` characters after the line's first, as (row, column).
std::pair<int, int> cellOf(const Editor& editor, int i) {
  // Counts cells from 0 across the rows, then turns back to positions from 1. For a line starting
  // at row 1, column 8, character 72 is cell 79, which is (1, 80), and character 73 is cell 80,
  // which is (2, 1).
  const int at = (editor.row - 1) * kColumns + (editor.column - 1) + i;
  return {at / kColumns + 1, at % kColumns + 1};
}

// True when the cursor stands where character i would go, so after typing character i the caller
// asks for i + 1.
bool cursorAfter(const PtyProgram& program, const Editor& editor, int i) {
  const auto [row, column] = cellOf(editor, i);
  if (program.cursorShownAt(row, column)) return true;
  // A terminal may hold the cursor on the last column until the next character comes.
  const auto [lastRow, lastColumn] = cellOf(editor, i - 1);
  // With a line starting at column 8 of row 1 and i = 73, the place after the text is (2, 1), but
  // a cursor still at (1, 80) is accepted too.
  return lastColumn == kColumns && program.cursorShownAt(lastRow, lastColumn);
}

bool shows(const PtyProgram& program, const Editor& editor, int i, char c) {
  const auto [row, column] = cellOf(editor, i);
  // Going through unsigned char keeps a character above 127 from being sign-extended into a
  // different code point.
  return program.cellAt(row, column) == static_cast<char32_t>(static_cast<unsigned char>(c));
}

EditBytes measureEdits(const Editor& editor, const std::string& term) {
  EditBytes figures;
  {
    // The edits follow one another on the same line, each starting from the state the last one
    // left, so their order and the indices checked below belong together.
    const TempDirectory dir;
    const auto program = editor.start(term, dir.path());
    // Twenty characters typed, then ten steps left: the cursor has ten after it.
    const std::string typed = "abcdefghijklmnopqrst";
    std::uint64_t total = 0;
    // One key at a time, each waited for, so the program cannot merge the output of several keys
    // and make the average look smaller.
    for (int i = 0; i < static_cast<int>(typed.size()); ++i) {
      total += bytesFor(*program, typed.substr(i, 1), [&] { return shows(*program, editor, i, typed[i]) && cursorAfter(*program, editor, i + 1); },
                        "a typed character was not shown");
    }
    figures.perCharacter = static_cast<double>(total) / typed.size();
    total = 0;
    for (int i = 1; i <= 10; ++i) {
      // The cursor starts after character 20; the first press takes it to 19 and the tenth to 10,
      // between "j" and "k".
      total += bytesFor(*program, "\x1b[D", [&] { return cursorAfter(*program, editor, 20 - i); }, "the cursor did not go left");
    }
    figures.left = total / 10.0;
    // Backspace takes out "j"; "k" to "t" move left.
    figures.backspace = static_cast<double>(bytesFor(
        *program, "\x08", [&] { return shows(*program, editor, 9, 'k') && shows(*program, editor, 18, 't') && cursorAfter(*program, editor, 9); },
        "backspace did not take the character out"));
    // Sent outside bytesFor, and drained, so that neither the switch to inserting nor its effect
    // on the screen counts in the next figure.
    if (!editor.toInsert.empty()) {
      program->send(editor.toInsert);
      program->drain(20ms);
    }
    // The line becomes "abcdefghiXklmnopqrst": "X" takes index 9, "t" returns to 19 and the cursor
    // stands at 10. Had the key overwritten, "t" would still be at 18 and the wait would run out.
    figures.insert = static_cast<double>(bytesFor(
        *program, "X", [&] { return shows(*program, editor, 9, 'X') && shows(*program, editor, 19, 't') && cursorAfter(*program, editor, 10); },
        "the character was not inserted"));
  }
  {
    // A long line: the extra bytes of the keys at each row end (the character in the last
    // column and the one that starts the next row).
    const TempDirectory dir;
    // A second program, because this part needs an empty line with the cursor at its start.
    const auto program = editor.start(term, dir.path());
    std::uint64_t extra = 0;
    int rowEnds = 0;
    // From column 8, 200 characters cross two row ends: characters 72 and 152 fall in column 80,
    // and 73 and 153 in column 1.
    for (int i = 0; i < 200; ++i) {
      const char c = static_cast<char>('a' + i % 26);
      const std::uint64_t bytes = bytesFor(*program, std::string(1, c), [&] { return shows(*program, editor, i, c) && cursorAfter(*program, editor, i + 1); },
                                           "a typed character was not shown");
      const int column = cellOf(editor, i).second;
      // One byte is the character itself; the rest is the cost of wrapping. Both keys at a row end
      // are added up, since a program may pay for the wrap with either. The test on i leaves out
      // the first character of a line that itself begins in column 1.
      if (column == kColumns || (column == 1 && i > 0)) extra += bytes - 1;
      if (column == 1 && i > 0) ++rowEnds;
    }
    // Divided by row ends, not by keys: with two crossings the extra bytes of four keys are shared
    // between two.
    figures.rowEnd = rowEnds > 0 ? static_cast<double>(extra) / rowEnds : 0;
  }
  return figures;
}

struct ScreenBytes {
  // Everything received since the process started, so any terminal set-up sequences count along
  // with the text.
  std::uint64_t bytes = 0;
  int visible = 0;
};

ScreenBytes mainScreenAtStart(const std::string& term) {
  const TempDirectory dir;
  makeLabelFiles(dir.path(), 1);
  PtyProgram program(withTerm(tagwellLaunch(dir.path(), dir.path() / "LPT1.PRN"), term));
  if (!program.waitFor([&] { return waitsAt(program, kMainMenu); }, 10s)) giveUp(program, "no main menu");
  program.drain(20ms);
  return {program.bytesReceived(), program.nonBlankCells()};
}

// ---- Instructions per key ----

unsigned long long instructionsFor(const std::string& valgrind, bool tagwell, int keys) {
  // The result covers the whole run, start-up and exit included, so it means something only as the
  // difference of two runs that differ in the number of keys.
  const TempDirectory dir;
  // Callgrind's output and log go into a directory of their own, apart from the label files the
  // program works on.
  const TempDirectory work;
  const fs::path out = work.path() / "callgrind.out";
  PtyProgram::Launch launch = tagwell ? tagwellLaunch(dir.path(), work.path() / "LPT1.PRN") : peerLaunch(PEER_READLINE, dir.path(), "xterm-256color");
  if (tagwell) makeLabelFiles(dir.path(), 1);
  // Put in front of the program's own command line, so valgrind is what gets started and the
  // program becomes its argument.
  launch.argv.insert(launch.argv.begin(), {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out.string(),
                                           "--log-file=" + (work.path() / "valgrind.log").string()});
  PtyProgram program(launch);
  const Editor& editor = tagwell ? kTagwell : kReadline;
  if (tagwell) {
    // The time limits are far longer than in startTagwell because callgrind runs a program many
    // times slower.
    if (!program.waitFor([&] { return waitsAt(program, kMainMenu); }, 120s)) giveUp(program, "no main menu under valgrind");
    program.send("N\r");
    if (!program.waitFor([&] { return waitsAt(program, kFirstLine); }, 30s)) giveUp(program, "no LINE 1: question");
  } else if (!program.waitFor([&] { return program.cursorShownAt(1, 8); }, 120s)) {
    giveUp(program, "no prompt under valgrind");
  }
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789.";
  for (int i = 0; i < keys; ++i) {
    program.send(std::string(1, alphabet[static_cast<std::size_t>(i) % alphabet.size()]));
    // Waiting for each character makes the program handle the keys one by one; keys arriving
    // together could share a screen update and lower the count.
    if (!program.waitFor([&] { return cursorAfter(program, editor, i + 1); }, 30s)) giveUp(program, "a typed character was not shown");
  }
  // The Break ends the label program; the end of input ends Readline (after an Enter).
  program.send(tagwell ? "\x03" : "\r\x04");
  // Callgrind writes its totals when the program ends, so the file is read only after the exit.
  if (!program.waitExit(120s)) giveUp(program, "the program did not end under valgrind");
  const std::optional<unsigned long long> total = totalInstructions(out);
  if (!total) giveUp(program, "callgrind wrote no total (see its log)");
  return *total;
}

double instructionsPerKey(const std::string& valgrind, bool tagwell) {
  // The cost of starting and ending is in both totals and cancels out. Totals of 52,000,000 for
  // 100 keys and 52,400,000 for 200 would give 4,000 a key.
  const unsigned long long once = instructionsFor(valgrind, tagwell, kInstructionKeys);
  const unsigned long long twice = instructionsFor(valgrind, tagwell, 2 * kInstructionKeys);
  // Converted before subtracting: in unsigned arithmetic a second total below the first would wrap
  // to a huge number.
  return (static_cast<double>(twice) - static_cast<double>(once)) / kInstructionKeys;
}

// ---- Start-up and memory ----

struct Started {
  double ms = 0;
  double peakKb = 0;  // VmHWM while waiting at the prompt
};

// Must be called while the process still runs, as the figure comes from its entry in /proc.
double peakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The name with its colon is six characters long. std::stod skips the blanks after it and
    // stops before the unit, so "VmHWM:  3128 kB" gives 3128. Without such a line the result is 0.
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6));
  }
  return 0;
}

enum class Starter { Tagwell, Readline, Bare, BareCxx };
constexpr Starter kStarters[] = {Starter::Tagwell, Starter::Readline, Starter::Bare, Starter::BareCxx};
constexpr int kStarterCount = 4;

Started startOnce(Starter which) {
  const TempDirectory dir;
  PtyProgram::Launch launch;
  std::function<bool(const PtyProgram&)> ready;
  switch (which) {
    case Starter::Tagwell:
      makeLabelFiles(dir.path(), 1);
      launch = tagwellLaunch(dir.path(), dir.path() / "LPT1.PRN");
      ready = [](const PtyProgram& p) { return waitsAt(p, kMainMenu); };
      break;
    case Starter::Readline:
      launch = peerLaunch(PEER_READLINE, dir.path(), "xterm-256color");
      ready = [](const PtyProgram& p) { return p.row(1).starts_with("LINE 1:") && p.cursorShownAt(1, 8); };
      break;
    case Starter::Bare:
    case Starter::BareCxx:
      launch = peerLaunch(which == Starter::Bare ? PEER_BARE : PEER_BARE_CXX, dir.path(), "xterm-256color");
      ready = [](const PtyProgram& p) { return p.row(1).starts_with("READY:"); };
      break;
  }
  const auto started = SteadyClock::now();
  PtyProgram program(launch);
  if (!program.waitFor([&] { return ready(program); }, 20s)) giveUp(program, "no prompt");
  Started result;
  result.ms = std::chrono::duration<double, std::milli>(program.lastOutput() - started).count();
  result.peakKb = peakMemoryKb(program.pid());
  program.signal(SIGTERM);
  program.waitExit(5s);
  return result;
}

// ---- Printing ----

struct Field {
  // The text to type, and the place where the cursor stands when the program asks for it.
  std::string text;
  int row;
  int column;
};
// In the order the program asks. The fifth field is back on row 5, to the right of the first.
const Field kFields[] = {{"JOHN Q. PUBLIC", 5, 8}, {"1234 MAIN STREET", 6, 8}, {"APARTMENT 5B", 7, 8}, {"SPRINGFIELD, IL 62701", 8, 8}, {"555-0100", 5, 51}};

struct Printed {
  double seconds = 0;
  std::uintmax_t printerBytes = 0;
  long long printerCalls = -1;  // system calls naming the printer file, when traced
};

// Prints `copies` copies through the program, under `wrapper` (e.g. strace) when given.
Printed printThroughProgram(int copies, const std::vector<std::string>& wrapper, const fs::path& trace) {
  const TempDirectory dir;
  makeLabelFiles(dir.path(), 1);
  const fs::path printerFile = dir.path() / "LPT1.PRN";
  PtyProgram::Launch launch = tagwellLaunch(dir.path(), printerFile);
  // An empty wrapper inserts nothing, and the program is then started directly.
  launch.argv.insert(launch.argv.begin(), wrapper.begin(), wrapper.end());
  PtyProgram program(launch);
  // Waits for the question before sending, so a slow run, as under strace, does not get its
  // answers early.
  const auto answer = [&](const Question& q, std::string_view text) {
    if (!program.waitFor([&] { return waitsAt(program, q); }, 30s)) giveUp(program, "the question looked for did not come");
    program.send(text);
  };
  answer(kMainMenu, "N\r");
  for (const Field& field : kFields) {
    // The cursor's place alone tells which field is being asked for.
    if (!program.waitFor([&] { return program.cursorShownAt(field.row, field.column); }, 10s)) giveUp(program, "no field question");
    program.send(field.text + "\r");
  }
  answer(kEdit, "N\r");
  answer(kPrint, "Y\r");
  const std::string count = std::to_string(copies);
  // Sent without the Enter, which follows only when the echo is complete. For 1000 copies that is
  // when the cursor stands four columns further on.
  answer(kCopies, count);
  if (!program.waitFor([&] { return program.cursorShownAt(kCopies.row, kCopies.column + static_cast<int>(count.size())); }, 10s)) {
    giveUp(program, "no echo of the copies");
  }
  program.drain(5ms);
  // The clock starts with the number already typed and drawn, so only the Enter and the printing
  // are timed.
  const auto enter = SteadyClock::now();
  program.send("\r");
  // The edit question coming back is the sign that the program has finished the copies.
  if (!program.waitFor([&] { return waitsAt(program, kEdit); }, 300s)) giveUp(program, "the edit question did not come back");
  Printed printed;
  printed.seconds = std::chrono::duration<double>(program.lastOutput() - enter).count();
  program.send("\x03");
  // The file size and the trace are read only after the exit, when both have been written out.
  if (!program.waitExit(30s)) giveUp(program, "the program did not end");
  std::error_code error;
  printed.printerBytes = fs::file_size(printerFile, error);
  if (!trace.empty()) {
    std::ifstream in(trace);
    printed.printerCalls = 0;
    const std::string name = printerFile.filename().string();
    for (std::string line; std::getline(in, line);) {
      // Counts each trace line with the file's name, so opening and closing it count as well as
      // writing to it.
      if (line.find(name) != std::string::npos) ++printed.printerCalls;
    }
  }
  return printed;
}

// ---- The table ----

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string perTerm(const std::vector<double>& values, int decimals) {
  std::string out;
  // Keeps the order of kTerms: 1 and 1.5 with two decimals give "1.00 / 1.50".
  for (const double v : values) out += (out.empty() ? "" : " / ") + fixed(v, decimals);
  return out;
}

std::string ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
  std::vector<double> r;
  // Pairs the figures by index, so both lists must hold the same terminals in the same order. A
  // peer figure of 0 gives a ratio of 0 instead of a division by zero.
  for (std::size_t i = 0; i < ours.size(); ++i) r.push_back(theirs[i] > 0 ? ours[i] / theirs[i] : 0);
  return perTerm(r, 2);
}

bool allAtMost(const std::vector<double>& values, double goal) {
  // The small allowance keeps rounding in an average from failing a goal that is met exactly. An
  // empty list counts as within the goal, so the table first checks that there are figures.
  return std::all_of(values.begin(), values.end(), [&](double v) { return v <= goal + 1e-9; });
}

// The parts to measure: all, or those named on the command line.
std::vector<std::string> gParts;
// The elements are std::string, so the comparison is by text and not by pointer.
bool wanted(const char* part) { return gParts.empty() || std::find(gParts.begin(), gParts.end(), part) != gParts.end(); }

void run() {
  printHeading("TAGWELL against its peers, side by side in one run (80x25 pseudo-terminals)");
  std::printf("  terminal types, in this order: xterm-256color / screen / linux\n");

  std::map<std::string, std::vector<double>> ours;
  std::map<std::string, std::vector<double>> theirs;
  for (const char* term : kTerms) {
    if (!wanted("bytes")) break;
    const EditBytes t = measureEdits(kTagwell, term);
    const EditBytes r = measureEdits(kReadline, term);
    for (auto [name, a, b] : {std::tuple{"char", t.perCharacter, r.perCharacter}, std::tuple{"left", t.left, r.left},
                              std::tuple{"backspace", t.backspace, r.backspace}, std::tuple{"insert", t.insert, r.insert},
                              std::tuple{"rowEnd", t.rowEnd, r.rowEnd}}) {
      ours[name].push_back(a);
      theirs[name].push_back(b);
    }
    const ScreenBytes screen = mainScreenAtStart(term);
    ours["screen"].push_back(static_cast<double>(screen.bytes));
    ours["visible"].push_back(screen.visible);
    std::printf("  %-15s bytes: per character %.2f (Readline %.2f), left %.2f (%.2f), backspace %.0f (%.0f), insert %.0f (%.0f), "
                "row end +%.2f (+%.2f); main screen %.0f bytes for %d visible characters\n",
                term, t.perCharacter, r.perCharacter, t.left, r.left, t.backspace, r.backspace, t.insert, r.insert, t.rowEnd, r.rowEnd,
                static_cast<double>(screen.bytes), screen.visible);
    std::fflush(stdout);
  }

  std::optional<double> keyOurs;
  std::optional<double> keyTheirs;
  if (!wanted("keys")) {
  } else if (const std::optional<std::string> valgrind = findOnPath("valgrind")) {
    keyOurs = instructionsPerKey(*valgrind, true);
    keyTheirs = instructionsPerKey(*valgrind, false);
    std::printf("  instructions per typed key (callgrind, (I(2K) - I(K)) / K, K = %d): TAGWELL %.0f, Readline %.0f\n", kInstructionKeys,
                *keyOurs, *keyTheirs);
  } else {
    std::printf("  instructions per key: skipped, valgrind is not on PATH\n");
  }
  std::fflush(stdout);

  // Start-up, the programs in turn so that the machine's load falls on all alike.
  const bool starting = wanted("start");
  if (starting) {
    for (const Starter s : kStarters) startOnce(s);  // caches
  }
  std::vector<double> startMs[kStarterCount];
  std::vector<double> peakKb[kStarterCount];
  for (int i = 0; i < (starting ? kStartRuns : 0); ++i) {
    for (const Starter s : kStarters) {
      const Started started = startOnce(s);
      startMs[static_cast<int>(s)].push_back(started.ms);
      peakKb[static_cast<int>(s)].push_back(started.peakKb);
    }
  }
  Summary start[kStarterCount];
  Summary peak[kStarterCount];
  for (int i = 0; i < kStarterCount; ++i) {
    start[i] = summarize(startMs[i]);
    peak[i] = summarize(peakKb[i]);
  }
  if (starting) {
  std::printf("  start to the prompt, median of %d (min to max): TAGWELL %.2f ms (%.2f to %.2f), Readline %.2f ms, bare C %.2f ms (%.2f to %.2f)\n",
              kStartRuns, start[0].median, start[0].min, start[0].max, start[1].median, start[2].median, start[2].min, start[2].max);
  std::printf("  the bare prompt from C++ with the shared C++ runtime: %.2f ms (%.2f to %.2f), %.2f of bare C; %.0f kB\n", start[3].median,
              start[3].min, start[3].max, start[3].median / start[2].median, peak[3].median);
  std::printf("  memory at the prompt (VmHWM, median): TAGWELL %.0f kB, Readline %.0f kB, bare C %.0f kB\n", peak[0].median, peak[1].median,
              peak[2].median);
  std::fflush(stdout);
  }

  std::optional<double> callsPerCopy;
  std::optional<Printed> many;
  if (!wanted("print")) {
  } else if (const std::optional<std::string> strace = findOnPath("strace")) {
    const TempDirectory work;
    const fs::path trace = work.path() / "strace.out";
    const Printed traced = printThroughProgram(kStraceCopies, {*strace, "-f", "-y", "-qq", "-o", trace.string()}, trace);
    callsPerCopy = static_cast<double>(traced.printerCalls) / kStraceCopies;
    std::printf("  printing %d copies under strace: %lld system calls name the printer file, %.2f per copy (%ju bytes)\n", kStraceCopies,
                traced.printerCalls, *callsPerCopy, traced.printerBytes);
  } else {
    std::printf("  system calls per copy: skipped, strace is not on PATH\n");
  }
  if (wanted("print")) {
    many = printThroughProgram(kManyCopies, {}, {});
    std::printf("  printing %d copies: %.2f s (%ju bytes in the file)\n", kManyCopies, many->seconds, many->printerBytes);
  }

  const auto print = [](const std::string& figure, const std::string& tagwell, const std::string& peer, const std::string& ratio,
                        const std::string& goal) {
    std::printf("| %s | %s | %s | %s | %s |\n", figure.c_str(), tagwell.c_str(), peer.c_str(), ratio.c_str(), goal.c_str());
  };
  std::printf("\n| Figure | TAGWELL | Peer | Ratio | Goal |\n|---|---|---|---|---|\n");
  if (!ours["char"].empty()) {
  print("bytes per appended character", perTerm(ours["char"], 2), "Readline " + perTerm(theirs["char"], 2), ratios(ours["char"], theirs["char"]),
        std::string("1.00: ") + goalWord(allAtMost(ours["char"], 1.0)));
  print("Left arrow, bytes", perTerm(ours["left"], 2), "Readline " + perTerm(theirs["left"], 2), ratios(ours["left"], theirs["left"]),
        std::string("<= 1: ") + goalWord(allAtMost(ours["left"], 1)));
  print("Backspace with 10 characters after the cursor, bytes", perTerm(ours["backspace"], 0), "Readline " + perTerm(theirs["backspace"], 0),
        ratios(ours["backspace"], theirs["backspace"]), std::string("<= 6: ") + goalWord(allAtMost(ours["backspace"], 6)));
  print("one character inserted with 10 after it, bytes", perTerm(ours["insert"], 0), "Readline " + perTerm(theirs["insert"], 0),
        ratios(ours["insert"], theirs["insert"]), std::string("<= 6: ") + goalWord(allAtMost(ours["insert"], 6)));
  print("typing past column 80, bytes more at each row end", perTerm(ours["rowEnd"], 2), "Readline " + perTerm(theirs["rowEnd"], 2),
        ratios(ours["rowEnd"], theirs["rowEnd"]), std::string("<= 3: ") + goalWord(allAtMost(ours["rowEnd"], 3)));
  print("main screen at start, bytes (visible characters)", perTerm(ours["screen"], 0) + " (" + perTerm(ours["visible"], 0) + ")", "", "",
        std::string("<= 280: ") + goalWord(allAtMost(ours["screen"], 280)));
  }
  if (keyOurs && keyTheirs) {
    print("CPU instructions per typed key (callgrind)", fixed(*keyOurs, 0), "Readline " + fixed(*keyTheirs, 0), fixed(*keyOurs / *keyTheirs, 2),
          std::string("<= 5,000: ") + goalWord(*keyOurs <= 5000));
  }
  if (starting) {
  print("start to the main-menu prompt, median ms", fixed(start[0].median, 2),
        "bare C " + fixed(start[2].median, 2) + ", bare C++ " + fixed(start[3].median, 2) + ", Readline " + fixed(start[1].median, 2),
        fixed(start[0].median / start[2].median, 2) + " of bare",
        std::string("<= 1.5 of bare: ") + goalWord(start[0].median <= 1.5 * start[2].median));
  print("memory, idle (VmHWM), MB", fixed(peak[0].median / 1024, 1), "Readline " + fixed(peak[1].median / 1024, 1),
        fixed(peak[0].median / peak[1].median, 2), std::string("<= 4.0 MB: ") + goalWord(peak[0].median <= 4.0 * 1024));
  }
  if (callsPerCopy) {
    print("printing to a file, system calls on it per copy", fixed(*callsPerCopy, 2) + " (" + std::to_string(kOperationsPerCopy) + " printer operations)",
          "", "", std::string("one per operation: ") + goalWord(*callsPerCopy <= kOperationsPerCopy + 0.01));
  }
  if (many) {
    print("printing 100,000 copies to a file, s", fixed(many->seconds, 2), "", "", std::string("<= 2.5 s: ") + goalWord(many->seconds <= 2.5));
  }
}

}  // namespace

// Parts may be named: bytes, keys, start, print; with none, all are measured.
int main(int argc, char** argv) {
  // Skips the program's own name. A name that matches no part selects nothing, so its run measures
  // nothing for it.
  gParts.assign(argv + 1, argv + argc);
  return bench::runBenchmark("bench_limits", run);
}
