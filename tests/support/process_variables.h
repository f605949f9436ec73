#pragma once
// Variables of the test process's own environment set for one test and put back as they were
// when it ends: for tests that show a component reads the environment it is given, never the
// process's.

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace testing_support {

class ProcessVariables {
 public:
  explicit ProcessVariables(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const char* before = ::getenv(name.c_str());
      saved_.emplace(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ProcessVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ProcessVariables(const ProcessVariables&) = delete;
  ProcessVariables& operator=(const ProcessVariables&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testing_support
