#pragma once
// The program's settings from outside: its environment variables, looked up through one
// function that the entry passes to every component that reads a setting, so that each can
// be given another environment (a test's) and none reads the process's own behind its back.

#include <functional>
#include <optional>
#include <string>

namespace console {

// Looks up one variable of the environment; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The program's own environment.
Environment processEnvironment();

}  // namespace console
