#pragma once
// The commands beside the interactive program: `tagwell import`, `tagwell export` and
// `tagwell print`, each with its own options and --help.

#include <optional>
#include <string_view>

namespace app {

enum class BulkCommand { Import, Export, Print };

// The command a first argument names, if any.
std::optional<BulkCommand> bulkCommandNamed(std::string_view argument);

// Runs a command; argv[0] is the command's name. Returns the exit status.
int runBulkCommand(BulkCommand command, int argc, char** argv);

}  // namespace app
