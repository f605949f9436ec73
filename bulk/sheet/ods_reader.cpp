// The rows of an OpenDocument spreadsheet (.ods): content.xml streamed, the sheet wanted found
// among its tables, each row's cells as the sheet shows them (the text of their paragraphs,
// which the writer put there as it showed them), the repeated columns and rows of the format
// taken as the cells and rows they stand for, and the empty ones at the end of every row and
// sheet not taken at all.

#include <algorithm>
#include <charconv>
#include <deque>
#include <utility>

#include "bulk/sheet/number_format.h"
#include "bulk/sheet/row_builder.h"
#include "bulk/sheet/workbook_readers.h"
#include "bulk/sheet/xml_stream.h"

namespace sheet {

namespace {

// A count of repeats, at most one past the rows a sheet may have: more stand for no more.
std::size_t countOf(const char** attributes, std::string_view name) {
  const char* text = attribute(attributes, name);
  std::size_t count = 1;
  if (text) std::from_chars(text, text + std::char_traits<char>::length(text), count);
  return count == 0 ? 1 : std::min(count, kMostRows + 1);
}

// A row handed out `repeat` times, with the numbers after each other.
struct RepeatedRow {
  SheetRow row;
  std::size_t repeat = 1;
};

class ContentHandler final : public XmlHandler {
 public:
  ContentHandler(const std::optional<std::string>& wanted, const RowLimits& limits)
      : wanted_(wanted), limits_(limits), builder_(limits) {}

  void start(std::string_view name, const char** attributes) override {
    if (nested_ > 0) {
      nested_ += name == "table" ? 1 : 0;
      return;
    }
    if (name == "table") {
      if (inCell_ || reading_) {
        ++nested_;
        return;
      }
      const char* sheet = attribute(attributes, "name");
      names.emplace_back(sheet ? sheet : "");
      if (!found && (!wanted_ || *wanted_ == names.back())) {
        found = true;
        reading_ = true;
        sheetName = names.back();
      }
    } else if (!reading_) {
      return;
    } else if (name == "table-row") {
      rowRepeat_ = countOf(attributes, "number-rows-repeated");
      builder_.start(nextRow_);
      column_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      startCell(attributes);
    } else if (!inCell_) {
      return;
    } else if (name == "annotation") {
      ++inNote_;
    } else if (inNote_ > 0) {
      return;
    } else if (name == "p") {
      if (paragraphs_++ > 0) append("\n");
      inParagraph_ = true;
    } else if (name == "s") {
      append(std::string(std::min(countOf(attributes, "c"), limits_.longestCell + 1), ' '));
    } else if (name == "tab") {
      append("\t");
    } else if (name == "line-break") {
      append("\n");
    }
  }

  void end(std::string_view name) override {
    if (nested_ > 0) {
      nested_ -= name == "table" ? 1 : 0;
      return;
    }
    if (!reading_) return;
    if (name == "table") {
      reading_ = false;
      ended = true;
    } else if (name == "table-row") {
      endRow();
    } else if (name == "table-cell" || name == "covered-table-cell") {
      endCell();
    } else if (name == "annotation") {
      --inNote_;
    } else if (name == "p") {
      inParagraph_ = false;
    }
  }

  void text(std::string_view text) override {
    if (reading_ && inParagraph_ && inNote_ == 0 && nested_ == 0) append(text);
  }

  std::vector<std::string> names;  // the sheets so far
  bool found = false;
  bool ended = false;  // the sheet wanted has ended
  std::string sheetName;
  std::deque<RepeatedRow> rows;

 private:
  void startCell(const char** attributes) {
    inCell_ = true;
    cellRepeat_ = countOf(attributes, "number-columns-repeated");
    shown_.clear();
    paragraphs_ = 0;
    // Where a writer gave the value without its text, the value stands for it.
    fallback_.clear();
    const char* type = attribute(attributes, "value-type");
    if (!type) return;
    const std::string_view kind = type;
    if (const char* string = attribute(attributes, "string-value")) {
      fallback_ = string;
    } else if (const char* date = attribute(attributes, "date-value"); date && kind == "date") {
      fallback_ = date;
    } else if (const char* boolean = attribute(attributes, "boolean-value"); boolean && kind == "boolean") {
      fallback_ = std::string_view(boolean) == "true" ? "TRUE" : "FALSE";
    } else if (const char* value = attribute(attributes, "value")) {
      double number = 0;
      const auto [end, error] = std::from_chars(value, value + std::char_traits<char>::length(value), number);
      fallback_ = error == std::errc() ? generalNumber(number) : std::string(value);
    }
  }

  void append(std::string_view text) {
    shown_ += text;
    if (shown_.size() > limits_.longestCell) {
      throw SheetError(builder_.number(), "a cell over " + std::to_string(limits_.longestCell) + " bytes");
    }
  }

  void endCell() {
    inCell_ = false;
    const std::string& value = paragraphs_ > 0 ? shown_ : fallback_;
    if (!value.empty()) {
      // A value repeated past the last column an address list may have is refused there.
      const std::size_t last = std::min(column_ + cellRepeat_, limits_.mostCells + 1);
      for (std::size_t column = column_; column < last; ++column) builder_.put(column, value);
    }
    column_ += cellRepeat_;
  }

  void endRow() {
    RepeatedRow repeated;
    if (builder_.finish(repeated.row)) {
      repeated.repeat = rowRepeat_;
      checkRowNumber(nextRow_ + rowRepeat_ - 1);
      rows.push_back(std::move(repeated));
    }
    nextRow_ += rowRepeat_;
  }

  const std::optional<std::string>& wanted_;
  const RowLimits& limits_;
  RowBuilder builder_;
  bool reading_ = false;
  int nested_ = 0;  // inside a table within a cell
  bool inCell_ = false;
  int inNote_ = 0;
  bool inParagraph_ = false;
  std::size_t paragraphs_ = 0;
  std::size_t nextRow_ = 1;
  std::size_t rowRepeat_ = 1;
  std::size_t cellRepeat_ = 1;
  std::size_t column_ = 0;
  std::string shown_;
  std::string fallback_;
};

class OdsReader final : public SheetReader {
 public:
  OdsReader(ZipArchive archive, const std::optional<std::string>& wanted, const RowLimits& limits)
      : archive_(std::move(archive)),
        wanted_(wanted),
        handler_(wanted_, limits),
        stream_(archive_.open("content.xml"), handler_) {
    // Up to the start of the sheet wanted, so that a name not there is refused before any row.
    while (!handler_.found && stream_.feed()) {
    }
    if (handler_.found) return;
    if (wanted_) throw noSheetNamed(*wanted_, handler_.names);
    throw SheetError(0, "it is a workbook without a sheet");
  }

  bool next(SheetRow& row) override {
    while (handler_.rows.empty() && !handler_.ended && stream_.feed()) {
    }
    if (handler_.rows.empty()) return false;
    RepeatedRow& front = handler_.rows.front();
    if (front.repeat == 1) {
      row = std::move(front.row);
      handler_.rows.pop_front();
    } else {
      row = front.row;
      ++front.row.number;
      --front.repeat;
    }
    return true;
  }

  WorkbookKind kind() const override { return WorkbookKind::Ods; }
  const std::string& sheetName() const override { return handler_.sheetName; }

 private:
  ZipArchive archive_;
  std::optional<std::string> wanted_;
  ContentHandler handler_;
  XmlStream stream_;
};

}  // namespace

std::unique_ptr<SheetReader> openOds(ZipArchive archive, const std::optional<std::string>& sheetName,
                                     const RowLimits& limits) {
  return std::make_unique<OdsReader>(std::move(archive), sheetName, limits);
}

}  // namespace sheet
