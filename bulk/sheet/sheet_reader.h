#pragma once
// The rows of one sheet of a workbook (.xlsx, .ods, .xls), one at a time: each row's cells as
// the sheet shows them, in UTF-8, numbered as the spreadsheet numbers its rows. The sheet's XML
// is streamed out of its ZIP part, never held whole; a part that inflates past the largest a
// sheet may be is refused as the ZIP bomb it is. Rows without a value are passed over, their
// numbers kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// The largest a workbook's part (a sheet's XML, its shared strings) may inflate to: far beyond
// any address list's million rows, far below what would fill the disk or memory of the
// machine; a part past it is a ZIP bomb. In MiB, as messages name it.
inline constexpr std::uint64_t kLargestPartMiB = 1024;
inline constexpr std::uint64_t kLargestPart = kLargestPartMiB << 20;
// The rows a sheet may have: those of Excel and LibreOffice.
inline constexpr std::size_t kMostRows = 1 << 20;

// The bounds of one row, given by the reader of the rows (its CSV limits).
struct RowLimits {
  std::size_t longestCell = 0;
  std::size_t longestRow = 0;
  std::size_t mostCells = 0;
};

struct SheetRow {
  std::size_t number = 0;          // the sheet's row number, from 1
  std::vector<std::string> cells;  // up to the last cell with a value
};

// The workbook cannot be read on: a broken ZIP or XML, a part past its limit, a row past its
// bounds, a sheet not there. `row` is the row where it happened (0 for none); `sheet` the sheet
// being opened, where the failure is that sheet's before a reader of it is handed out. The text
// names the cause in the program's terms; the caller puts the file's name before it.
struct SheetError : std::runtime_error {
  SheetError(std::size_t row, const std::string& what) : std::runtime_error(what), row(row) {}
  std::size_t row;
  std::string sheet;
};

// The kinds of workbook, each read by a library of Debian's: .xlsx and .ods through libzip and
// expat, .xls through libfreexl.
enum class WorkbookKind : std::uint8_t { Xlsx, Ods, Xls };
// As the summary and messages name it.
const char* workbookKindName(WorkbookKind kind);

class SheetReader {
 public:
  virtual ~SheetReader() = default;
  // The next row with a value; false at the end of the sheet. Raises SheetError.
  virtual bool next(SheetRow& row) = 0;
  // The sheet being read, as the workbook names it.
  virtual const std::string& sheetName() const = 0;
  virtual WorkbookKind kind() const = 0;
};

// Opens the sheet named `sheetName` (the first sheet when none is named) of a ZIP workbook
// (.xlsx or .ods, told by what the archive holds) or an .xls file at `path`. Raises SheetError
// for a file that is no such workbook, or has no sheet of that name (the sheets there are
// named then).
std::unique_ptr<SheetReader> openZipWorkbook(const std::string& path, const std::optional<std::string>& sheetName,
                                             const RowLimits& limits);
std::unique_ptr<SheetReader> openXls(const std::string& path, const std::optional<std::string>& sheetName,
                                     const RowLimits& limits);
// A ZIP workbook held in memory (the fuzz target's); `bytes` must stay while it is read.
// `largestPart` is kLargestPart but for a test of the limit itself.
std::unique_ptr<SheetReader> openZipWorkbookBytes(std::string_view bytes, const std::optional<std::string>& sheetName,
                                                  const RowLimits& limits, std::uint64_t largestPart = kLargestPart);

}  // namespace sheet
