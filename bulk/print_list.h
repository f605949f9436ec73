#pragma once
// The label files `tagwell print` is given: named as arguments, read one a line from
// standard input where an argument is "-", or every label file of the current directory in
// the order the main screen lists them, so that any number of labels needs no argument list.

#include <cstddef>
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

// The longest line a list may hold: longer than any label file name can be, with blanks
// around it. A longer line is refused as soon as it is that long, so that an endless line
// is never held.
inline constexpr std::size_t kLongestListLine = 1024;

// The arguments with each "-" replaced by the names read from `in` (standard input, raising
// ReadError when it cannot be read), one a line (CR LF or LF; blank lines are passed over).
// Nothing, with the reason on `err`, when the list cannot be read or holds a line longer than
// kLongestListLine.
std::optional<std::vector<std::string>> namesWithListsRead(const std::vector<std::string>& arguments,
                                                           std::streambuf& in, std::ostream& err);

}  // namespace bulk
