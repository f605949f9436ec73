#pragma once
// The command lines of `tagwell import`, `export` and `print`: each command's options in one
// table (parsed, listed in its --help and refused from it), and the checks of the operands.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_print_run.h"
#include "system/option_table.h"

namespace app {

// What each command's line asks for, once its table has parsed it and its operands are checked.
// The ...Request functions give the exit status instead when the line answered (--help) or was
// refused, as the command ends with it. The ...Options tables fill what they are given.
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
