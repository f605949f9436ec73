#pragma once
// Fresh empty folders for one test or benchmark, removed with all they hold when they go.

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>

namespace testing_support {

class TemporaryFolder {
 public:
  // Made under `parent`, the system's folder for temporary files unless given; throws when it
  // cannot be made.
  explicit TemporaryFolder(const std::string& prefix = "tagwell",
                           const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder under " + parent.string());
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A temporary folder made the current directory for as long as it lives; the directory that
// was current before is current again afterwards.
class TemporaryCwd {
 public:
  explicit TemporaryCwd(const std::string& prefix = "tagwell") : folder_(prefix) {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) throw std::runtime_error("cannot tell the current directory");
    previous_ = here;
    if (::chdir(folder_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + folder_.path().string());
  }
  ~TemporaryCwd() { std::ignore = ::chdir(previous_.c_str()); }
  TemporaryCwd(const TemporaryCwd&) = delete;
  TemporaryCwd& operator=(const TemporaryCwd&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TemporaryFolder folder_;
  std::string previous_;
};

}  // namespace testing_support
