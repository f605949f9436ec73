#pragma once
// Exporting label files as CSV: the header file,line1,line2,line3,line4,phone, then one row
// per label file, read by the label program's own reading rules, in UTF-8. A field a
// spreadsheet would run as a formula is guarded by a single quote (unless raw), and on a
// terminal the control bytes of the fields are shown escaped rather than sent.

#include <iosfwd>
#include <string>
#include <vector>

namespace console {
class Disk;
}  // namespace console

namespace bulk {

// The header row, from the table of the label's fields.
std::string exportHeader();

struct ExportOptions {
  bool raw = false;             // the fields as they are, no formula guard
  bool escapeControls = false;  // standard output is a terminal
};

// Writes the CSV of the label files named (UTF-8, as given on the command line), or of every
// label file of the directory in listing order when none is named. A file that cannot be
// read is named on `err` and left out. Returns 0 when every file was exported, 1 otherwise.
int exportLabels(const std::vector<std::string>& names, const ExportOptions& options, console::Disk& disk,
                 std::ostream& out, std::ostream& err);

}  // namespace bulk
