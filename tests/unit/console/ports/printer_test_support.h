#pragma once
// Helpers shared by the printer port tests: a made-up environment for the port settings, the
// error number an action raises, and the bytes that reached a file.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "console/ports/port_settings.h"
#include "tests/support/raised_error.h"

namespace printer_testing {

using Variables = std::map<std::string, std::string>;

inline console::Environment environmentOf(Variables variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

using testing_support::errorOf;

inline std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace printer_testing
