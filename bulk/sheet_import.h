#pragma once
// Importing the sheet of a workbook (.xlsx, .ods, .xls) as a CSV file is imported: its rows go
// to the same header words, column mapping and row contacts, the first row with a value the
// header (unless --columns), each row numbered as the sheet numbers it.

#include <iosfwd>
#include <string>

#include "bulk/input_kind.h"
#include "bulk/label_import.h"

namespace console {
class Disk;
}  // namespace console

namespace bulk {

// Reads the sheet options.sheet names (the first one when none) of the workbook `in` holds and
// imports it. `path`: the file, where it is a regular one that can be opened again by its name;
// empty for another input (standard input, a pipe), which is copied to a temporary file first,
// as a workbook is read out of order. `shown` names it in messages.
int importWorkbook(std::istream& in, InputKind kind, const std::string& path, const std::string& shown,
                   const ImportOptions& options, console::Disk& disk, std::ostream& out, std::ostream& err);

}  // namespace bulk
