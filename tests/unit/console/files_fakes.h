#pragma once
// Helpers of the file tests: the error an operation raises, a fresh temporary current
// directory per test, and host files read and written directly.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/text_file.h"
#include "tests/support/raised_error.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/memory_disk.h"

namespace files_test {

using testing_support::Bytes;
using testing_support::bytesOf;
using testing_support::errorOf;
using testing_support::MemoryDisk;
using Console = testing_support::FileConsole;
using testing_support::TemporaryCwd;

inline void writeHostFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}
inline void writeHostFile(const std::filesystem::path& path, const std::string& data) {
  writeHostFile(path, bytesOf(data));
}
inline std::optional<Bytes> readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a directory, hidden ones included.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace files_test
