// The rows of an Excel 97-2003 workbook (.xls) through libfreexl, which reads the whole file
// when it opens it (such a workbook holds at most 65,536 rows). libfreexl gives a number
// without its number format: it is shown as General shows it.

#include <utility>

#include "bulk/sheet/number_format.h"
#include "bulk/sheet/row_builder.h"
#include "bulk/sheet/sheet_libraries.h"
#include "bulk/sheet/sheet_reader.h"
#include "bulk/sheet/workbook_readers.h"

namespace sheet {

namespace {

// libfreexl's failures in the program's words.
std::string freexlReason(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "it cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "there is not memory enough to read it";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
      return "it is not an Excel 97-2003 workbook";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "it is an Office file that holds no Excel 97-2003 workbook (a Word document, or a workbook protected "
             "by a password?), not an address list";
    case FREEXL_CRAFTED_FILE:
      return "it is an Excel 97-2003 workbook broken past reading (libfreexl takes it for one made to harm)";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
      return "its text is in a character set that cannot be read";
    default:
      return "it is a broken Excel 97-2003 workbook (libfreexl's error " + std::to_string(code) + ")";
  }
}

class XlsReader final : public SheetReader {
 public:
  XlsReader(const std::string& path, const std::optional<std::string>& wanted, const RowLimits& limits)
      : freexl_(freexlLibrary()), handle_(freexl_), builder_(limits) {
    if (const int code = freexl_.freexl_open(path.c_str(), &handle_.open); code != FREEXL_OK) {
      throw SheetError(0, freexlReason(code));
    }
    unsigned int protection = 0;
    if (freexl_.freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
        protection == FREEXL_BIFF_OBFUSCATED) {
      throw SheetError(0, "it is protected by a password");
    }
    select(wanted);
  }

  bool next(SheetRow& row) override {
    while (row_ < rows_) {
      builder_.start(row_ + 1);
      for (unsigned short column = 0; column < columns_; ++column) builder_.put(column, cellText(column));
      ++row_;
      if (builder_.finish(row)) return true;
    }
    return false;
  }

  WorkbookKind kind() const override { return WorkbookKind::Xls; }
  const std::string& sheetName() const override { return name_; }

 private:
  void select(const std::optional<std::string>& wanted) {
    unsigned int count = 0;
    if (const int code = freexl_.freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count); code != FREEXL_OK) {
      throw SheetError(0, freexlReason(code));
    }
    std::vector<std::string> names;
    for (unsigned short index = 0; index < count; ++index) {
      const char* name = nullptr;
      if (freexl_.freexl_get_worksheet_name(handle_, index, &name) != FREEXL_OK) continue;
      names.emplace_back(name ? name : "");
      if (wanted && *wanted != names.back()) continue;
      name_ = names.back();
      if (const int code = freexl_.freexl_select_active_worksheet(handle_, index); code != FREEXL_OK) {
        throw SheetError(0, freexlReason(code));
      }
      if (const int code = freexl_.freexl_worksheet_dimensions(handle_, &rows_, &columns_); code != FREEXL_OK) {
        throw SheetError(0, freexlReason(code));
      }
      return;
    }
    if (wanted) throw noSheetNamed(*wanted, names);
    throw SheetError(0, "it is a workbook without a sheet");
  }

  std::string cellText(unsigned short column) {
    FreeXL_CellValue cell;
    if (const int code = freexl_.freexl_get_cell_value(handle_, row_, column, &cell); code != FREEXL_OK) {
      throw SheetError(row_ + 1, freexlReason(code));
    }
    switch (cell.type) {
      case FREEXL_CELL_INT:
        return std::to_string(cell.value.int_value);
      case FREEXL_CELL_DOUBLE:
        return generalNumber(cell.value.double_value);
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME:
        return cell.value.text_value ? cell.value.text_value : "";
      default:
        return {};
    }
  }

  // Closed on every path, a failed open's too, as libfreexl asks.
  struct Handle {
    explicit Handle(const FreexlLibrary& freexl) : freexl(freexl) {}
    const FreexlLibrary& freexl;
    const void* open = nullptr;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
      if (open) freexl.freexl_close(open);
    }
    operator const void*() const { return open; }
  };
  const FreexlLibrary& freexl_;
  Handle handle_;
  RowBuilder builder_;
  std::string name_;
  unsigned int rows_ = 0;
  unsigned short columns_ = 0;
  unsigned int row_ = 0;
};

}  // namespace

std::unique_ptr<SheetReader> openXls(const std::string& path, const std::optional<std::string>& sheetName,
                                     const RowLimits& limits) {
  return std::make_unique<XlsReader>(path, sheetName, limits);
}

}  // namespace sheet
