#pragma once
// The label files `tagwell print` is given: named as arguments, read one a line from
// standard input where an argument is "-", or every label file of the current directory in
// the order the main screen lists them, so that any number of labels needs no argument list.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace console {
class Disk;
}  // namespace console

namespace bulk {

// Every label file of the directory, as names readLabelsToPrint takes, in listing order.
// Nothing, with the reason on `err`, when the directory cannot be read.
std::optional<std::vector<std::string>> allLabelNames(console::Disk& disk, std::ostream& err);

// The arguments with each "-" replaced by the names read from `in`, one a line (CR LF or LF;
// blank lines are passed over).
std::vector<std::string> namesWithListsRead(const std::vector<std::string>& arguments, std::istream& in);

}  // namespace bulk
