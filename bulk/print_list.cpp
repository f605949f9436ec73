#include "bulk/print_list.h"

#include <istream>
#include <ostream>

#include "console/host_errors.h"
#include "console/error_numbers.h"
#include "console/run_error.h"
#include "label/label_names.h"

namespace bulk {

std::optional<std::vector<std::string>> allLabelNames(console::Disk& disk, std::ostream& err) {
  std::vector<std::string> names;
  try {
    for (label::LabelName& name : label::labelFilesIn(disk)) names.push_back(std::move(name.host));
  } catch (const console::RunError& error) {
    err << "tagwell print: the current directory cannot be read: " << console::errorWithCause(error) << "\n";
    return std::nullopt;
  }
  return names;
}

std::vector<std::string> namesWithListsRead(const std::vector<std::string>& arguments, std::istream& in) {
  std::vector<std::string> names;
  bool read = false;
  for (const std::string& argument : arguments) {
    if (argument != "-") {
      names.push_back(argument);
      continue;
    }
    // Standard input holds one list: a second "-" finds it read.
    if (read) continue;
    read = true;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      names.push_back(std::move(line));
    }
  }
  return names;
}

}  // namespace bulk
