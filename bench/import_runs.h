#pragma once
// What the import benchmarks share: names as an address book's differ, a program run in a
// folder with its time and peak memory, and the import of a large file beside peer_create (the
// bare C loop that creates as many label files), the two taking turns in one run, each in a
// fresh folder, with the figures printed as medians.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace bench {

namespace fs = std::filesystem;

// Names that differ as an address book's do, so that most labels get a name of their own.
inline std::string syllables(int n, int count) {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "da",
                                           "fi", "go", "hu", "je", "ko", "la", "mo", "ni", "pe", "ri"};
  std::string out;
  for (int i = 0; i < count; ++i, n /= 20) out += kSyllables[n % 20];
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

struct Run {
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs a program in `directory`, its output thrown away; the time it took and its peak memory.
inline Run timed(const std::vector<std::string>& argv, const fs::path& directory) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline std::size_t filesIn(const fs::path& directory) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// `tagwell import -q --home-country US FILE` of `large` (which gives `rows` labels) beside
// peer_create of as many files, `runs` times each in turn; then the import of `small` (of
// `smallRows`) once for its memory. Prints the figures under `title`; exits 1 when an import
// did not write every label.
inline int importBesidePeer(const char* tagwell, const char* peer, const fs::path& work, const fs::path& large,
                            int rows, const fs::path& small, int smallRows, const std::string& title) {
  constexpr int kRuns = 5;
  constexpr double kMostRatio = 1.3;
  constexpr long kMostMemoryKb = 64 * 1024;
  std::vector<double> program, peerTimes;
  long programMemory = 0;
  for (int run = 0; run < kRuns; ++run) {
    {
      const testing_support::TemporaryFolder folder("tagwell-bench-import", work);
      const Run r = timed({tagwell, "import", "-q", "--home-country", "US", large.string()}, folder.path());
      if (filesIn(folder.path()) != static_cast<std::size_t>(rows)) {
        std::fprintf(stderr, "the import wrote %zu files, not %d\n", filesIn(folder.path()), rows);
        return 1;
      }
      program.push_back(r.seconds);
      programMemory = std::max(programMemory, r.maxRssKb);
    }
    {
      const testing_support::TemporaryFolder folder("tagwell-bench-import", work);
      peerTimes.push_back(timed({peer, std::to_string(rows)}, folder.path()).seconds);
    }
  }
  long smallMemory = 0;
  {
    const testing_support::TemporaryFolder folder("tagwell-bench-import", work);
    smallMemory = timed({tagwell, "import", "-q", "--home-country", "US", small.string()}, folder.path()).maxRssKb;
  }

  const double ratio = median(program) / median(peerTimes);
  std::printf("%s (%.1f MB), median of %d runs:\n", title.c_str(), static_cast<double>(fs::file_size(large)) / 1e6,
              kRuns);
  std::printf("  tagwell import   %8.3f s  (min %.3f, max %.3f)\n", median(program),
              *std::min_element(program.begin(), program.end()), *std::max_element(program.begin(), program.end()));
  std::printf("  peer_create      %8.3f s  (min %.3f, max %.3f)\n", median(peerTimes),
              *std::min_element(peerTimes.begin(), peerTimes.end()),
              *std::max_element(peerTimes.begin(), peerTimes.end()));
  std::printf("  ratio            %8.2f    (goal: at most %.1f) %s\n", ratio, kMostRatio,
              ratio <= kMostRatio ? "ok" : "OVER");
  std::printf("  peak memory      %8ld KB for %d labels, %ld KB for %d labels (goal: at most %ld KB) %s\n", programMemory,
              rows, smallMemory, smallRows, kMostMemoryKb, programMemory <= kMostMemoryKb ? "ok" : "OVER");
  return 0;
}

}  // namespace bench
