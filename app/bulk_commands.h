#pragma once
// The commands beside the interactive program: `tagwell import`, `tagwell export` and
// `tagwell print`, each with its own options and --help.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_print_run.h"
#include "system/option_table.h"

namespace app {

enum class BulkCommand { Import, Export, Print };

// The command a first argument names, if any.
std::optional<BulkCommand> bulkCommandNamed(std::string_view argument);

// Runs a command; argv[0] is the command's name. Returns the exit status.
int runBulkCommand(BulkCommand command, int argc, char** argv);

// What each command's line asks for, once its table has parsed it and its operands are checked.
// The ...Request functions give the exit status instead when the line answered (--help) or was
// refused, as the command ends with it. The ...Options tables fill the request they are given.
struct ImportRequest {
  bulk::ImportOptions options;  // the home country settled: the one given, or the locale's
  std::string source;           // the file, or - for standard input
};
host::OptionTable importOptions(bulk::ImportOptions& import, std::optional<std::string>& homeCountry);
std::variant<ImportRequest, int> importRequest(int argc, char** argv);

struct ExportRequest {
  bulk::ExportOptions options;
  std::vector<std::string> names;  // none: every label file here
};
host::OptionTable exportOptions(bulk::ExportOptions& exporting);
std::variant<ExportRequest, int> exportRequest(int argc, char** argv);

struct PrintRequest {
  bulk::PrintRun run;
  std::size_t port = 0;            // LPT1 0 to LPT3 2
  bool all = false;
  bool quiet = false;
  std::vector<std::string> names;  // as given, "-" for a list on standard input
};
host::OptionTable printOptions(PrintRequest& request);
std::variant<PrintRequest, int> printRequest(int argc, char** argv);

}  // namespace app
