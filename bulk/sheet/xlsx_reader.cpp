// The rows of an Excel workbook (.xlsx, Office Open XML): the sheets listed in xl/workbook.xml
// and found through its relations, the shared strings and the number formats read first, then
// the sheet's XML streamed, each <row> handed out as it ends.

#include <charconv>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

#include "bulk/sheet/number_format.h"
#include "bulk/sheet/row_builder.h"
#include "bulk/sheet/shared_strings.h"
#include "bulk/sheet/workbook_readers.h"
#include "bulk/sheet/xml_stream.h"

namespace sheet {

namespace {

constexpr const char* kWorksheetRelation = "/worksheet";
constexpr const char* kSharedStringsRelation = "/sharedStrings";
constexpr const char* kStylesRelation = "/styles";
constexpr const char* kDocumentRelation = "/officeDocument";

bool endsWith(std::string_view text, std::string_view end) { return text.ends_with(end); }

// The folder of a part's name, with its slash ("xl/" of "xl/workbook.xml").
std::string folderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relation's target as a part's name: from the root where it starts with a slash, else from
// the folder of the part it is a relation of; "../" steps out of a folder.
std::string targetPart(const std::string& folder, std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  std::string base = folder;
  while (target.starts_with("../")) {
    target.remove_prefix(3);
    if (!base.empty()) base.resize(base.size() - 1);
    base = folderOf(base);
  }
  return base + std::string(target);
}

// The relations of a part, from its .rels: each Id with its target and type.
struct Relation {
  std::string target;
  std::string type;
};
class RelationsHandler final : public XmlHandler {
 public:
  explicit RelationsHandler(std::string folder) : folder_(std::move(folder)) {}
  void start(std::string_view name, const char** attributes) override {
    if (name != "Relationship") return;
    const char* id = attribute(attributes, "Id");
    const char* target = attribute(attributes, "Target");
    const char* type = attribute(attributes, "Type");
    if (id && target) relations[id] = {targetPart(folder_, target), type ? type : ""};
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}

  std::unordered_map<std::string, Relation> relations;

 private:
  std::string folder_;
};

std::unordered_map<std::string, Relation> relationsOf(const ZipArchive& archive, const std::string& part) {
  const std::string folder = folderOf(part);
  const std::string rels = folder + "_rels/" + part.substr(folder.size()) + ".rels";
  RelationsHandler handler(folder);
  if (archive.has(rels)) XmlStream(archive.open(rels), handler).feedAll();
  return std::move(handler.relations);
}

// The workbook's sheets in their order, and its count of days.
struct SheetEntry {
  std::string name;
  std::string relation;
};
class WorkbookHandler final : public XmlHandler {
 public:
  void start(std::string_view name, const char** attributes) override {
    if (name == "sheet") {
      const char* sheet = attribute(attributes, "name");
      const char* id = attribute(attributes, "id");
      sheets.push_back({sheet ? sheet : "", id ? id : ""});
    } else if (name == "workbookPr") {
      const char* value = attribute(attributes, "date1904");
      date1904 = value && (std::string_view(value) == "1" || std::string_view(value) == "true");
    }
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}

  std::vector<SheetEntry> sheets;
  bool date1904 = false;
};

// The number format of each cell style (the s of a cell), from styles.xml: the formats the
// workbook defines, and the built-in ones by number.
class StylesHandler final : public XmlHandler {
 public:
  void start(std::string_view name, const char** attributes) override {
    if (name == "numFmt") {
      const char* id = attribute(attributes, "numFmtId");
      const char* code = attribute(attributes, "formatCode");
      if (id && code) codes_[std::string(id)] = code;
    } else if (name == "cellXfs") {
      inCellFormats_ = true;
    } else if (name == "xf" && inCellFormats_) {
      const char* id = attribute(attributes, "numFmtId");
      const std::string key = id ? id : "0";
      if (const auto found = codes_.find(key); found != codes_.end()) {
        formats.push_back(found->second);
      } else {
        unsigned number = 0;
        std::from_chars(key.data(), key.data() + key.size(), number);
        formats.emplace_back(builtInFormat(number));
      }
    }
  }
  void end(std::string_view name) override {
    if (name == "cellXfs") inCellFormats_ = false;
  }
  void text(std::string_view) override {}

  std::vector<std::string> formats;  // by style number; empty for General

 private:
  std::unordered_map<std::string, std::string> codes_;
  bool inCellFormats_ = false;
};

// The shared strings, each the text of its runs (<t>), the phonetic guides (<rPh>) left out.
class SharedStringsHandler final : public XmlHandler {
 public:
  explicit SharedStringsHandler(const RowLimits& limits) : limits_(limits) {}
  void start(std::string_view name, const char**) override {
    if (name == "si") {
      current_.clear();
    } else if (name == "rPh") {
      inPhonetic_ = true;
    } else if (name == "t" && !inPhonetic_) {
      inText_ = true;
    }
  }
  void end(std::string_view name) override {
    if (name == "t") {
      inText_ = false;
    } else if (name == "rPh") {
      inPhonetic_ = false;
    } else if (name == "si") {
      strings.add(unescapedCellText(current_));
    }
  }
  void text(std::string_view text) override {
    if (!inText_) return;
    current_ += text;
    if (current_.size() > limits_.longestCell) {
      throw SheetError(0, "its shared string " + std::to_string(strings.count()) + " is over " +
                              std::to_string(limits_.longestCell) + " bytes, the most a cell may hold");
    }
  }

  SharedStrings strings;

 private:
  const RowLimits& limits_;
  std::string current_;
  bool inText_ = false;
  bool inPhonetic_ = false;
};

// The cells of the sheet's XML, each row put together as its <row> ends.
class SheetHandler final : public XmlHandler {
 public:
  SheetHandler(const RowLimits& limits, SharedStrings& strings, const std::vector<std::string>& formats, bool date1904)
      : limits_(limits), builder_(limits), strings_(strings), formats_(formats), date1904_(date1904) {}

  void start(std::string_view name, const char** attributes) override {
    if (name == "row") {
      const char* r = attribute(attributes, "r");
      std::size_t number = previousRow_ + 1;
      if (r) std::from_chars(r, r + std::char_traits<char>::length(r), number);
      if (number <= previousRow_) {
        throw SheetError(number, "the sheet's rows are out of order: row " + std::to_string(number) + " after row " +
                                     std::to_string(previousRow_));
      }
      builder_.start(number);
      previousRow_ = number;
      column_ = 0;
    } else if (name == "c") {
      startCell(attributes);
    } else if (name == "v" || (name == "t" && inInline_ && !inPhonetic_)) {
      collecting_ = true;
    } else if (name == "is") {
      inInline_ = true;
    } else if (name == "rPh") {
      inPhonetic_ = true;
    }
  }

  void end(std::string_view name) override {
    if (name == "v" || name == "t") {
      collecting_ = false;
    } else if (name == "is") {
      inInline_ = false;
    } else if (name == "rPh") {
      inPhonetic_ = false;
    } else if (name == "c") {
      builder_.put(column_, shownValue());
      ++column_;
    } else if (name == "row") {
      SheetRow row;
      if (builder_.finish(row)) rows.push_back(std::move(row));
    }
  }

  void text(std::string_view text) override {
    if (!collecting_) return;
    value_ += text;
    // The XML of a cell holds what it shows, and at most the escapes of it.
    if (value_.size() > kEscapeWidth * limits_.longestCell) {
      throw SheetError(builder_.number(), "a cell over " + std::to_string(limits_.longestCell) + " bytes");
    }
  }

  std::deque<SheetRow> rows;

 private:
  static constexpr std::size_t kEscapeWidth = 7;  // _xHHHH_ for one byte

  void startCell(const char** attributes) {
    const char* ref = attribute(attributes, "r");
    if (ref) {
      std::size_t column = 0;
      bool letters = false;
      for (const char* c = ref; *c >= 'A' && *c <= 'Z' && column < (1u << 20); ++c, letters = true) {
        column = column * 26 + static_cast<std::size_t>(*c - 'A' + 1);
      }
      if (letters) column_ = column - 1;
    }
    const char* type = attribute(attributes, "t");
    type_ = type ? type : "n";
    const char* style = attribute(attributes, "s");
    style_ = 0;
    if (style) std::from_chars(style, style + std::char_traits<char>::length(style), style_);
    value_.clear();
    collecting_ = false;
  }

  // The cell's value as the sheet shows it.
  std::string shownValue() {
    if (type_ == "s") {
      std::size_t index = 0;
      const auto [end, error] = std::from_chars(value_.data(), value_.data() + value_.size(), index);
      if (value_.empty()) return {};
      if (error != std::errc() || index >= strings_.count()) {
        throw SheetError(builder_.number(),
                         "a cell names shared string " + value_ + ", which the workbook does not have");
      }
      return std::string(strings_.at(index));
    }
    if (type_ == "inlineStr" || type_ == "str") return unescapedCellText(value_);
    if (type_ == "b") return value_ == "1" ? "TRUE" : value_ == "0" ? "FALSE" : value_;
    if (type_ == "n" && !value_.empty()) {
      double number = 0;
      const auto [end, error] = std::from_chars(value_.data(), value_.data() + value_.size(), number);
      if (error == std::errc() && end == value_.data() + value_.size()) {
        const std::string_view code =
            style_ < formats_.size() ? std::string_view(formats_[style_]) : std::string_view();
        return code.empty() ? generalNumber(number) : formattedNumber(number, code, date1904_);
      }
    }
    return value_;  // an error (#N/A), a date written as text, a number that is none
  }

  const RowLimits& limits_;
  RowBuilder builder_;
  SharedStrings& strings_;
  const std::vector<std::string>& formats_;
  bool date1904_;
  std::size_t previousRow_ = 0;
  std::size_t column_ = 0;
  std::string type_;
  std::size_t style_ = 0;
  std::string value_;
  bool collecting_ = false;
  bool inInline_ = false;
  bool inPhonetic_ = false;
};

class XlsxReader final : public SheetReader {
 public:
  XlsxReader(ZipArchive archive, const std::optional<std::string>& wanted, const RowLimits& limits)
      : archive_(std::move(archive)), strings_(limits) {
    const std::string workbook = workbookPart();
    WorkbookHandler book;
    XmlStream(archive_.open(workbook), book).feedAll();
    const std::unordered_map<std::string, Relation> relations = relationsOf(archive_, workbook);
    const std::string sheet = sheetPart(book, relations, wanted);
    // From here on a failure is the sheet's.
    try {
      readSharedParts(relations);
      handler_.emplace(limits, strings_.strings, formats_, book.date1904);
      stream_.emplace(archive_.open(sheet), *handler_);
    } catch (SheetError& error) {
      error.sheet = name_;
      throw;
    }
  }

  bool next(SheetRow& row) override {
    while (handler_->rows.empty() && stream_->feed()) {
    }
    if (handler_->rows.empty()) return false;
    row = std::move(handler_->rows.front());
    handler_->rows.pop_front();
    return true;
  }

  WorkbookKind kind() const override { return WorkbookKind::Xlsx; }
  const std::string& sheetName() const override { return name_; }

 private:
  // The shared strings and the number formats the sheet's cells name.
  void readSharedParts(const std::unordered_map<std::string, Relation>& relations) {
    for (const auto& [id, relation] : relations) {
      if (endsWith(relation.type, kSharedStringsRelation) && archive_.has(relation.target)) {
        XmlStream(archive_.open(relation.target), strings_).feedAll();
      } else if (endsWith(relation.type, kStylesRelation) && archive_.has(relation.target)) {
        StylesHandler styles;
        XmlStream(archive_.open(relation.target), styles).feedAll();
        formats_ = std::move(styles.formats);
      }
    }
  }

  // The workbook's main part, which the package's relations name.
  std::string workbookPart() {
    for (const auto& [id, relation] : relationsOf(archive_, "")) {
      if (endsWith(relation.type, kDocumentRelation) && archive_.has(relation.target)) return relation.target;
    }
    return "xl/workbook.xml";
  }

  // The part of the sheet wanted, or of the first worksheet.
  std::string sheetPart(const WorkbookHandler& book, const std::unordered_map<std::string, Relation>& relations,
                        const std::optional<std::string>& wanted) {
    std::vector<std::string> names;
    for (const SheetEntry& entry : book.sheets) {
      const auto found = relations.find(entry.relation);
      if (found == relations.end() || !endsWith(found->second.type, kWorksheetRelation)) continue;
      names.push_back(entry.name);
      if (!wanted || *wanted == entry.name) {
        name_ = entry.name;
        return found->second.target;
      }
    }
    if (wanted) throw noSheetNamed(*wanted, names);
    throw SheetError(0, "it is a workbook without a sheet");
  }

  ZipArchive archive_;
  SharedStringsHandler strings_;
  std::vector<std::string> formats_;
  std::string name_;
  std::optional<SheetHandler> handler_;
  std::optional<XmlStream> stream_;
};

}  // namespace

std::unique_ptr<SheetReader> openXlsx(ZipArchive archive, const std::optional<std::string>& sheetName,
                                      const RowLimits& limits) {
  return std::make_unique<XlsxReader>(std::move(archive), sheetName, limits);
}

}  // namespace sheet
