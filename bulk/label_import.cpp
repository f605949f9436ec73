#include "bulk/label_import.h"

#include <array>
#include <cstdio>
#include <ostream>
#include <set>

#include "bulk/label_names.h"
#include "console/code_page.h"
#include "console/quoted.h"
#include "console/disk.h"
#include "console/error_numbers.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "label/label_files.h"

namespace bulk {

namespace {

using console::Text;

constexpr std::size_t kLongestField = 255;
constexpr char kEndOfData = 26;
constexpr const char* kProgram = "tagwell import: ";

struct ColumnWord {
  const char* word;
  Column column;
};
constexpr ColumnWord kColumnWords[] = {
    {"name", Column::Name},         {"file", Column::Name},         {"filename", Column::Name},
    {"line1", Column::Line1},       {"addressee", Column::Line1},   {"fullname", Column::Line1},
    {"recipient", Column::Line1},   {"line2", Column::Line2},       {"address", Column::Line2},
    {"street", Column::Line2},      {"line3", Column::Line3},       {"city", Column::Line3},
    {"town", Column::Line3},        {"line4", Column::Line4},       {"zip", Column::Line4},
    {"zipcode", Column::Line4},     {"postcode", Column::Line4},    {"postalcode", Column::Line4},
    {"phone", Column::Phone},       {"tel", Column::Phone},         {"telephone", Column::Phone},
    {"phonenumber", Column::Phone},
};

std::string trimmedBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Why a row was refused; the summary counts each.
enum class Refusal : std::uint8_t {
  NotUtf8,
  OutsideCodePage,
  LineBreak,
  EndOfData,
  NulByte,
  TooLong,
  ExtraFields,
  BadName,
  NoFreeName,
};
constexpr std::size_t kRefusalKinds = 9;

const char* summaryText(Refusal refusal) {
  switch (refusal) {
    case Refusal::NotUtf8:
      return "with text that is not UTF-8";
    case Refusal::OutsideCodePage:
      return "with a character outside the PC character set";
    case Refusal::LineBreak:
      return "with a line break in a field";
    case Refusal::EndOfData:
      return "with the byte 26";
    case Refusal::NulByte:
      return "with a NUL byte";
    case Refusal::TooLong:
      return "with a field over 255 bytes";
    case Refusal::ExtraFields:
      return "with more fields than columns";
    case Refusal::BadName:
      return "with a name that is no label file name";
    case Refusal::NoFreeName:
      return "with no free file name";
  }
  return "";
}

struct Refused {
  Refusal why;
  std::string message;
};

std::string codePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// One field in the PC character set, or why the label file cannot hold it.
std::optional<Refused> convertField(std::string_view utf8, Column column, Text& out) {
  const std::string name = columnName(column);
  const console::Utf8Conversion converted = console::fromUtf8(utf8);
  if (!converted.ok()) {
    if (!converted.missing) return Refused{Refusal::NotUtf8, name + " is not UTF-8"};
    // The character itself only where it shows as one.
    std::string character;
    if (*converted.missing >= 0xA0) {
      console::appendUtf8(character, *converted.missing);
      character = console::quoted(character) + " (" + codePoint(*converted.missing) + ")";
    } else {
      character = codePoint(*converted.missing);
    }
    return Refused{Refusal::OutsideCodePage, name + " holds " + character + ", which the PC character set lacks"};
  }
  const Text& text = converted.text;
  // Each of these would end the line, or the whole label, before its end.
  if (text.find(kEndOfData) != Text::npos) {
    return Refused{Refusal::EndOfData, name + " holds the byte 26, which ends a label file"};
  }
  if (text.find_first_of("\r\n") != Text::npos) return Refused{Refusal::LineBreak, name + " holds a line break"};
  if (text.find('\0') != Text::npos) return Refused{Refusal::NulByte, name + " holds a NUL byte"};
  if (text.size() > kLongestField) {
    return Refused{Refusal::TooLong, name + " is " + std::to_string(text.size()) + " bytes long; 255 is the most"};
  }
  out = text;
  return std::nullopt;
}

struct Row {
  Text name;
  bool hasName = false;
  label::LabelRecord label;
};

// The row's fields by the layout; nothing for a row whose fields are all empty, or why it is
// refused.
struct RowResult {
  std::optional<Row> row;
  std::optional<Refused> refused;
};

RowResult convertRow(const CsvRow& csv, const ColumnLayout& layout) {
  RowResult result;
  const std::size_t count = layout.columns.size();
  for (std::size_t i = count; i < csv.fields.size(); ++i) {
    if (!csv.fields[i].empty()) {
      result.refused = Refused{Refusal::ExtraFields, "it has " + std::to_string(csv.fields.size()) +
                                                         " fields, the columns are " + std::to_string(count)};
      return result;
    }
  }
  Row row;
  bool empty = true;
  for (std::size_t i = 0; i < count && i < csv.fields.size(); ++i) {
    const Column column = layout.columns[i];
    if (column == Column::Unused || csv.fields[i].empty()) continue;
    Text text;
    if (auto refused = convertField(csv.fields[i], column, text)) {
      result.refused = std::move(refused);
      return result;
    }
    // A row that names a file is a label, even one with five empty lines.
    empty = false;
    if (column == Column::Name) {
      row.name = std::move(text);
      row.hasName = true;
      continue;
    }
    label::LabelRecord& label = row.label;
    Text* fields[] = {&label.line1, &label.line2, &label.line3, &label.line4, &label.phone};
    *fields[static_cast<std::size_t>(column) - 1] = std::move(text);
  }
  if (!empty) result.row = std::move(row);
  return result;
}

// The names in the directory at the start, which a new label must not take.
std::set<std::string> namesInDirectory(console::Disk& disk) {
  console::DiskResult<std::vector<console::DirEntry>> entries = disk.list(console::kCurrentDrive);
  if (!entries.ok()) console::raiseDiskError(entries.err, console::DiskOp::List);
  std::set<std::string> names;
  for (console::DirEntry& entry : entries.value) names.insert(std::move(entry.name));
  return names;
}

std::string errorDescription(const console::RunError& error) {
  return "error " + std::to_string(error.number) + " " + console::errorText(error.number);
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Summary {
  std::size_t written = 0;
  std::size_t variants = 0;
  std::size_t replaced = 0;
  std::size_t empty = 0;
  std::array<std::size_t, kRefusalKinds> refused{};
  std::size_t stoppedAt = 0;

  std::size_t refusedRows() const {
    std::size_t total = 0;
    for (std::size_t n : refused) total += n;
    return total;
  }

  std::string line() const {
    std::string text = plural(written, "label written", "labels written");
    std::vector<std::string> notes;
    if (variants > 0) notes.push_back(std::to_string(variants) + " under a numbered name");
    if (replaced > 0) notes.push_back(std::to_string(replaced) + " replacing a file");
    auto appendNotes = [&] {
      if (notes.empty()) return;
      text += " (";
      for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
      text += ")";
      notes.clear();
    };
    appendNotes();
    text += ", " + plural(refusedRows(), "row refused", "rows refused");
    for (std::size_t k = 0; k < kRefusalKinds; ++k) {
      if (refused[k] > 0) notes.push_back(std::to_string(refused[k]) + " " + summaryText(static_cast<Refusal>(k)));
    }
    appendNotes();
    if (empty > 0) text += ", " + plural(empty, "empty row passed over", "empty rows passed over");
    if (stoppedAt > 0) text += "; stopped at row " + std::to_string(stoppedAt);
    return text;
  }
};

}  // namespace

const char* columnName(Column column) {
  switch (column) {
    case Column::Name:
      return "name";
    case Column::Line1:
      return "line1";
    case Column::Line2:
      return "line2";
    case Column::Line3:
      return "line3";
    case Column::Line4:
      return "line4";
    case Column::Phone:
      return "phone";
    case Column::Unused:
      break;
  }
  return "-";
}

std::optional<Column> columnNamed(std::string_view text) {
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '.') continue;
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const ColumnWord& entry : kColumnWords) {
    if (word == entry.word) return entry.column;
  }
  return std::nullopt;
}

namespace {

// Checks that no column is given twice and that a label column is among them.
LayoutResult checkedLayout(ColumnLayout layout, const std::vector<std::string>& given, const char* where) {
  std::array<int, 6> at;
  at.fill(-1);
  bool anyLabelColumn = false;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const Column column = layout.columns[i];
    if (column == Column::Unused) continue;
    int& first = at[static_cast<std::size_t>(column)];
    if (first >= 0) {
      return {std::nullopt, std::string(where) + " gives " + columnName(column) + " twice (" +
                                console::quoted(given[static_cast<std::size_t>(first)]) + " and " + console::quoted(given[i]) + ")"};
    }
    first = static_cast<int>(i);
    anyLabelColumn = anyLabelColumn || column != Column::Name;
  }
  if (!anyLabelColumn) {
    return {std::nullopt, std::string(where) +
                              " names none of the columns line1, line2, line3, line4, phone (nor their other "
                              "names); give them with --columns"};
  }
  return {std::move(layout), {}};
}

}  // namespace

LayoutResult layoutFromHeader(const CsvRow& header) {
  ColumnLayout layout;
  std::vector<std::string> given;
  for (const std::string& field : header.fields) {
    const std::string text = trimmedBlanks(field);
    const std::optional<Column> column = columnNamed(text);
    layout.columns.push_back(column.value_or(Column::Unused));
    if (!column) layout.unused.push_back(text.empty() ? "(column " + std::to_string(given.size() + 1) + ")" : console::quoted(text));
    given.push_back(text);
  }
  return checkedLayout(std::move(layout), given, "the header row");
}

LayoutResult layoutFromList(std::string_view list) {
  ColumnLayout layout;
  std::vector<std::string> given;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    const std::string entry = trimmedBlanks(list.substr(start, comma == std::string_view::npos ? list.npos : comma - start));
    if (entry.empty() || entry == "-") {
      layout.columns.push_back(Column::Unused);
    } else if (const std::optional<Column> column = columnNamed(entry)) {
      layout.columns.push_back(*column);
    } else {
      return {std::nullopt, "--columns: " + console::quoted(entry) +
                                " is not a column (name, line1, line2, line3, line4, phone, their other names, "
                                "or - for a column not used)"};
    }
    given.push_back(entry);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return checkedLayout(std::move(layout), given, "--columns");
}

int importRows(const std::vector<CsvRow>& rows, const ImportOptions& options, console::TextFile& files,
               console::Disk& disk, std::ostream& out, std::ostream& err) {
  // The layout, and the first row that holds data.
  std::size_t first = 0;
  LayoutResult layout;
  if (options.columns) {
    layout = layoutFromList(*options.columns);
    if (options.header && !rows.empty()) first = 1;
  } else {
    while (first < rows.size() && rows[first].fields.empty()) ++first;
    if (first == rows.size()) {
      err << kProgram << "there is no header row; name the columns in it, or give them with --columns\n";
      return kNothingDone;
    }
    layout = layoutFromHeader(rows[first]);
    ++first;
  }
  if (!layout.layout) {
    err << kProgram << layout.error << "\n";
    return kNothingDone;
  }
  if (!layout.layout->unused.empty() && options.verbosity != Verbosity::Quiet) {
    err << kProgram << "columns not used:";
    for (std::size_t i = 0; i < layout.layout->unused.size(); ++i) err << (i ? ", " : " ") << layout.layout->unused[i];
    err << "\n";
  }

  std::set<std::string> existing;
  try {
    existing = namesInDirectory(disk);
  } catch (const console::RunError& error) {
    err << kProgram << "the current directory cannot be read: " << errorDescription(error) << "\n";
    return kNothingDone;
  }
  NameChooser names(std::move(existing), options.replace);
  Summary summary;
  auto refuse = [&](const CsvRow& csv, const Refused& refused) {
    ++summary.refused[static_cast<std::size_t>(refused.why)];
    err << kProgram << "row " << csv.number << " refused: " << refused.message << "\n";
  };

  int signal = 0;
  for (std::size_t r = first; r < rows.size(); ++r) {
    const CsvRow& csv = rows[r];
    if (options.stopRequested && (signal = options.stopRequested()) != 0) {
      err << kProgram << "stopped by a signal before row " << csv.number << "; the rows from there on are not imported\n";
      summary.stoppedAt = csv.number;
      break;
    }
    RowResult converted = convertRow(csv, *layout.layout);
    if (converted.refused) {
      refuse(csv, *converted.refused);
      continue;
    }
    if (!converted.row) {
      ++summary.empty;
      continue;
    }
    const Row& row = *converted.row;
    std::optional<LabelName> wanted = labelNamed(row.hasName ? row.name : nameFromLine(row.label.line1));
    if (!wanted) {
      refuse(csv, {Refusal::BadName, "the name " + console::quoted(console::toUtf8(row.name)) +
                                         " is no label file name (at most eight characters, no dot first, "
                                         "no drive, device or folder)"});
      continue;
    }
    std::optional<NameChooser::Choice> choice = names.choose(*wanted);
    std::optional<console::RunError> failed;
    // Only a file that was there at the start is replaced. A name that was free then but is
    // taken by the time the label is whole (another import into the same folder) gives way
    // to the next free variant, as a name taken from the start does.
    while (choice && !failed) {
      try {
        files.openForWriting(label::kLabelFileNumber, choice->name.fileText(),
                             choice->replaces ? console::SaveMode::Replace : console::SaveMode::NewName);
        label::writeLabelLines(files, label::kLabelFileNumber, row.label);
        files.closeAll();
        break;
      } catch (const console::RunError& error) {
        files.abandonAll();
        if (error.number == console::errors::kFileExists && !choice->replaces) {
          choice = names.choose(*wanted);
        } else {
          failed = error;
        }
      }
    }
    if (!choice) {
      refuse(csv, {Refusal::NoFreeName, "every numbered name of " + wanted->host + " is taken"});
      continue;
    }
    if (failed) {
      err << kProgram << "row " << csv.number << ": " << choice->name.host
          << " not written: " << errorDescription(*failed) << "; the import stops here\n";
      summary.stoppedAt = csv.number;
      break;
    }
    ++summary.written;
    summary.variants += choice->variant ? 1 : 0;
    summary.replaced += choice->replaces ? 1 : 0;
    if (options.verbosity == Verbosity::Verbose) {
      out << "row " << csv.number << ": " << choice->name.host;
      if (choice->variant) out << " (" << wanted->host << " is taken)";
      if (choice->replaces) out << " (replaced)";
      out << "\n";
    }
  }
  if (options.verbosity != Verbosity::Quiet) out << summary.line() << "\n";
  if (signal != 0) return 128 + signal;
  return summary.refusedRows() == 0 && summary.stoppedAt == 0 ? kAllImported : kSomeRefused;
}

int importCsv(std::istream& in, const std::string& source, const ImportOptions& options, console::TextFile& files,
              console::Disk& disk, std::ostream& out, std::ostream& err) {
  std::vector<CsvRow> rows;
  try {
    rows = readCsv(in);
  } catch (const CsvError& error) {
    err << kProgram << source;
    if (error.row > 0) err << ", row " << error.row;
    err << ": " << error.what() << "; nothing was imported\n";
    return kNothingDone;
  }
  return importRows(rows, options, files, disk, out, err);
}

}  // namespace bulk
