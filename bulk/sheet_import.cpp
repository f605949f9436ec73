#include "bulk/sheet_import.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>

#include "bulk/csv/csv_contact_source.h"
#include "bulk/csv/csv_rows.h"
#include "bulk/sheet/sheet_reader.h"
#include "bulk/text/input_file.h"
#include "console/quoted.h"

namespace bulk {

namespace {

constexpr const char* kProgram = "tagwell import: ";

// A sheet's rows are bounded as a CSV file's rows are.
constexpr sheet::RowLimits kRowLimits{kLongestCsvField, kLongestCsvRow, kMostCsvFields};

// The rows of a sheet as the CSV machinery takes them; a sheet that cannot be read on is
// raised naming the file and the sheet.
class SheetRows final : public RowSource {
 public:
  // `width`: the columns --columns names, or 0 for a header row.
  SheetRows(sheet::SheetReader& reader, const std::string& shown, sheet::WorkbookKind kind, std::size_t width)
      : reader_(reader), shown_(shown), kind_(kind), width_(width) {}

  bool next(CsvRow& row) override {
    try {
      if (!reader_.next(row_)) return false;
    } catch (const sheet::SheetError& error) {
      throw UnreadableRecord(shown_ + ", sheet " + console::quoted(reader_.sheetName()) +
                                 (error.row > 0 ? ", row " + std::to_string(error.row) : std::string()) + ": " +
                                 error.what(),
                             error.row);
    }
    // A sheet's row ends at its last value: its empty cells up to the header's width are
    // there all the same, so it is no short row.
    if (width_ == 0) width_ = row_.cells.size();
    if (row_.cells.size() < width_) row_.cells.resize(width_);
    row.number = row_.number;
    row.fields = std::move(row_.cells);
    row.lineEnded = true;
    return true;
  }

  std::string note() const override {
    return "sheet " + console::quoted(reader_.sheetName()) + " of " + sheet::workbookKindName(kind_);
  }

 private:
  sheet::SheetReader& reader_;
  const std::string& shown_;
  sheet::WorkbookKind kind_;
  std::size_t width_;
  sheet::SheetRow row_;
};

// An input that is no regular file, copied whole to an unnamed temporary file, which a
// workbook's reader opens by the name of its descriptor.
class Spooled {
 public:
  explicit Spooled(std::istream& in) : file_(std::tmpfile()) {
    if (!file_) throw ReadError("a temporary file for the workbook", errno);
    char piece[64 * 1024];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
      if (std::fwrite(piece, 1, static_cast<std::size_t>(in.gcount()), file_.get()) !=
          static_cast<std::size_t>(in.gcount())) {
        throw ReadError("a temporary file for the workbook", errno);
      }
    }
    if (std::fflush(file_.get()) != 0) throw ReadError("a temporary file for the workbook", errno);
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(::fileno(file_.get())); }

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> file_;
};

std::unique_ptr<sheet::SheetReader> openSheet(InputKind kind, const std::string& path,
                                              const std::optional<std::string>& sheetName) {
  if (kind == InputKind::Xls) return sheet::openXls(path, sheetName, kRowLimits);
  return sheet::openZipWorkbook(path, sheetName, kRowLimits);
}

// The sheet's rows imported; a header that cannot be used is refused naming the sheet.
int importSheet(sheet::SheetReader& reader, const std::string& shown, const ImportOptions& options, console::Disk& disk,
                std::ostream& out, std::ostream& err) {
  std::size_t width = 0;
  if (options.columns)
    width = static_cast<std::size_t>(std::count(options.columns->begin(), options.columns->end(), ',')) + 1;
  SheetRows rows(reader, shown, reader.kind(), width);
  try {
    CsvContactSource contacts(rows, options.columns, options.header);
    return importContacts(contacts, options, disk, out, err);
  } catch (const CsvError& error) {
    err << kProgram << shown << ", sheet " << console::quoted(reader.sheetName());
    if (error.row > 0) err << ", row " << error.row;
    err << ": " << error.what() << "; nothing was imported\n";
  }
  return kNothingDone;
}

}  // namespace

int importWorkbook(std::istream& in, InputKind kind, const std::string& path, const std::string& shown,
                   const ImportOptions& options, console::Disk& disk, std::ostream& out, std::ostream& err) {
  try {
    std::optional<Spooled> spooled;
    if (path.empty()) spooled.emplace(in);
    const std::unique_ptr<sheet::SheetReader> reader = openSheet(kind, spooled ? spooled->path() : path, options.sheet);
    return importSheet(*reader, shown, options, disk, out, err);
  } catch (const sheet::SheetError& error) {
    err << kProgram << shown;
    if (!error.sheet.empty()) err << ", sheet " << console::quoted(error.sheet);
    err << ": " << error.what() << "; nothing was imported\n";
  } catch (const UnreadableRecord& error) {
    err << kProgram << error.what() << "; nothing was imported\n";
  } catch (const ReadError& error) {
    err << kProgram << error.what() << "; nothing was imported\n";
  }
  return kNothingDone;
}

}  // namespace bulk
