#pragma once
// Importing labels from CSV: one label file per row, written as the label program saves one.
// The columns come from the header row or from a list given in their order; every field is
// converted from UTF-8 to the PC character set; a row the label file cannot hold is refused
// with its row number and the reason; names come from the name column or from line 1.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulk/csv_rows.h"

namespace console {
class Disk;
class TextFile;
}  // namespace console

namespace bulk {

enum class Column : std::uint8_t { Name, Line1, Line2, Line3, Line4, Phone, Unused };

const char* columnName(Column column);

// The column a header field or a list entry names: "name", "line1" to "line4", "phone", or
// one of their other names (file, filename; addressee, fullname, recipient; address, street;
// city, town; zip, zipcode, postcode, postalcode; tel, telephone, phonenumber). Letter case,
// blanks, "-", "_" and "." do not count.
std::optional<Column> columnNamed(std::string_view text);

struct ColumnLayout {
  std::vector<Column> columns;      // by position
  std::vector<std::string> unused;  // header fields that name no column
};
struct LayoutResult {
  std::optional<ColumnLayout> layout;
  std::string error;
};
LayoutResult layoutFromHeader(const CsvRow& header);
// Entries separated by commas; an empty entry or "-" is a column that is not used.
LayoutResult layoutFromList(std::string_view list);

enum class Verbosity : std::uint8_t { Quiet, Normal, Verbose };

struct ImportOptions {
  std::optional<std::string> columns;  // given: no header row (unless `header`)
  bool header = false;                 // with `columns`: the first row is a header, passed over
  bool replace = false;
  Verbosity verbosity = Verbosity::Normal;
  // Asked before each row: the signal that asks the import to stop there, or 0 to go on.
  std::function<int()> stopRequested;
};

// The exit statuses: every row imported, some refused, nothing done.
inline constexpr int kAllImported = 0;
inline constexpr int kSomeRefused = 1;
inline constexpr int kNothingDone = 2;

// Imports the CSV rows into the current directory of `files` and `disk`. Refused rows go to
// `err`, the summary line to `out`; returns the exit status (128 and the signal's number when
// a signal stopped it between two rows).
int importRows(const std::vector<CsvRow>& rows, const ImportOptions& options, console::TextFile& files,
               console::Disk& disk, std::ostream& out, std::ostream& err);

// Reads the CSV (`source` names it in messages, as it is to be shown) and imports it.
int importCsv(std::istream& in, const std::string& source, const ImportOptions& options, console::TextFile& files,
              console::Disk& disk, std::ostream& out, std::ostream& err);

}  // namespace bulk
