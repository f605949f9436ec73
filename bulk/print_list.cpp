#include "bulk/print_list.h"

#include <streambuf>
#include <ostream>

#include "bulk/text/input_file.h"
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

namespace {

// The lines of the list, each as it is given to the names; false, with the reason on `err`, at
// a line too long or a read error.
bool readList(std::streambuf& in, std::vector<std::string>& names, std::ostream& err) {
  std::size_t number = 1;
  std::string line;
  auto take = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) names.push_back(std::move(line));
    line.clear();
    ++number;
  };
  try {
    for (int c = in.sbumpc(); c != std::streambuf::traits_type::eof(); c = in.sbumpc()) {
      if (c == '\n') {
        take();
      } else if (line.size() == kLongestListLine) {
        err << "tagwell print: standard input, line " << number << ": longer than any label file name (over "
            << kLongestListLine << " bytes)\n";
        return false;
      } else {
        line += static_cast<char>(c);
      }
    }
  } catch (const ReadError& error) {
    err << "tagwell print: " << error.what() << "\n";
    return false;
  }
  if (!line.empty()) take();
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> namesWithListsRead(const std::vector<std::string>& arguments,
                                                           std::streambuf& in, std::ostream& err) {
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
    if (!readList(in, names, err)) return std::nullopt;
  }
  return names;
}

}  // namespace bulk
