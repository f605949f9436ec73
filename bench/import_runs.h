#pragma once
// What the import benchmarks share: a program run as a child in a folder of its own, its
// output thrown away (its errors shown), with how long it took, its peak memory and how many
// files it left there; the median of several runs; names that differ as an address book's.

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

namespace bench_support {

struct ChildRun {
  double seconds = 0;
  long peakKiB = 0;
  std::size_t files = 0;  // in the folder afterwards
};

// Runs `argv` in `directory`, made empty first; a failed run ends the benchmark.
inline ChildRun runChild(const std::vector<std::string>& argv, const std::filesystem::path& directory) {
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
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
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  run.peakKiB = usage.ru_maxrss;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++run.files;
  return run;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Names that differ as an address book's do, so that most labels get a name of their own.
inline std::string syllables(int n, int count) {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "da",
                                           "fi", "go", "hu", "je", "ko", "la", "mo", "ni", "pe", "ri"};
  std::string out;
  for (int i = 0; i < count; ++i, n /= 20) out += kSyllables[n % 20];
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace bench_support
