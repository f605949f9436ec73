#include "bench/session_support.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace bench {

bool waitsAt(const PtyProgram& program, const Question& question) {
  return program.cursorShownAt(question.row, question.column) && program.row(question.row).starts_with(question.prompt);
}

void makeLabelFiles(const fs::path& dir, int labels, int others) {
  for (int i = 0; i < labels; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "L%05d", i);
    std::string bytes = std::string(name) + "\r\n1 MAIN ST\r\nSPRINGFIELD\r\nIL 62701\r\n555-0100\r\n\x1a";
    // The text takes 53 bytes for a five-digit number, the byte 26 being the last; NUL bytes fill
    // the file up to 128.
    bytes.resize(128, '\0');
    std::ofstream(dir / (std::string(name) + ".TGW"), std::ios::binary) << bytes;
  }
  for (int i = 0; i < others; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "other%05d.txt", i);
    std::ofstream(dir / name) << "other";
  }
}

std::vector<std::string> terminalEnvironment() {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  // The result is a program's whole environment, so these two have to be copied over; one that is
  // unset is left out, not passed empty.
  for (const char* name : {"PATH", "HOME"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

std::string programUnderTest() {
  const char* chosen = std::getenv("TAGWELL_BENCH_PROGRAM");
  return chosen != nullptr && *chosen != '\0' ? chosen : TAGWELL_BINARY;
}

PtyProgram::Launch tagwellLaunch(const fs::path& dir, const fs::path& printerFile) {
  PtyProgram::Launch launch;
  launch.argv = {programUnderTest()};
  launch.env = terminalEnvironment();
  launch.env.push_back("TAGWELL_LPT1=" + printerFile.string());
  launch.directory = dir.string();
  return launch;
}

std::optional<std::string> findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // With no colon left the count is npos and the last directory is taken whole. For
    // /usr/bin::/bin the search tries /usr/bin, passes over the empty entry and tries /bin.
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string candidate = std::string(dir) + "/" + std::string(name);
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string machineText() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the processors this process may run on, which can be fewer than those
  // online.
  const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.starts_with("model name")) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) model = line.substr(line.find_first_not_of(" \t", colon + 1));
      break;
    }
  }
  return std::to_string(cores) + " cores (nproc), " + model;
}

void printHeading(std::string_view title) {
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  std::printf("%.*s\n  %s, %s\n  the program: %s\n", static_cast<int>(title.size()), title.data(), date,
              machineText().c_str(), programUnderTest().c_str());
  std::fflush(stdout);
}

Summary summarize(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // Sorted 1, 3, 5 gives values[1] = 3; sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.min = values.front();
  s.max = values.back();
  s.runs = n;
  return s;
}

const char* goalWord(bool met) { return met ? "met" : "NOT MET"; }

void giveUp(const PtyProgram& program, std::string_view what) {
  throw std::runtime_error(std::string(what) + "; the screen then:\n" + program.picture());
}

int runBenchmark(std::string_view name, const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s: stopped: %s\n", static_cast<int>(name.size()), name.data(), error.what());
    return 1;
  }
}

std::optional<unsigned long long> totalInstructions(const fs::path& file) {
  std::ifstream in(file);
  std::optional<unsigned long long> totals;
  for (std::string line; std::getline(in, line);) {
    for (const std::string_view key : {"summary:", "totals:"}) {
      if (!line.starts_with(key)) continue;
      // stoull skips the blanks after the key and stops at the first character that is not a
      // digit, so "summary: 1200 34" gives 1200. It throws when no number follows.
      const unsigned long long value = std::stoull(line.substr(key.size()));
      // A summary line settles the result at once; a totals line is only remembered, as a summary
      // may still follow.
      if (key == "summary:") return value;
      totals = value;
    }
  }
  return totals;
}

}  // namespace bench
