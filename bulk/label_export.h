#pragma once
// Exporting label files as CSV: the header name,line1,line2,line3,line4,phone, then one row
// per label file, read by the label program's own reading rules, in UTF-8.

#include <iosfwd>
#include <string>
#include <vector>

namespace console {
class Directory;
class TextFile;
}  // namespace console

namespace bulk {

inline constexpr const char* kExportHeader = "name,line1,line2,line3,line4,phone";

// Writes the CSV of the label files named (UTF-8, as given on the command line), or of every
// label file of the directory in listing order when none is named. A file that cannot be
// read is named on `err` and left out. Returns 0 when every file was exported, 1 otherwise.
int exportLabels(const std::vector<std::string>& names, console::TextFile& files, console::Directory& directory,
                 std::ostream& out, std::ostream& err);

}  // namespace bulk
