#include "bulk/csv/csv_contact_source.h"

#include <algorithm>
#include <utility>

#include "bulk/csv/row_contact.h"
#include "bulk/text/text_decoding.h"
#include "console/quoted.h"

namespace bulk {

namespace {

bool blankRow(const CsvRow& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& field) { return trimmedField(field).empty(); });
}

}  // namespace

CsvContactSource::CsvContactSource(TextDecoder& text, std::optional<char> delimiter,
                                   const std::optional<std::string>& columns, bool header, bool linesFromTemplates)
    : text_(&text), reader_(std::in_place, text, delimiter), rows_(*reader_) {
  readHeader(columns, header, linesFromTemplates);
}

CsvContactSource::CsvContactSource(RowSource& rows, const std::optional<std::string>& columns, bool header,
                                   bool linesFromTemplates)
    : rows_(rows) {
  readHeader(columns, header, linesFromTemplates);
}

void CsvContactSource::readHeader(const std::optional<std::string>& columns, bool header, bool linesFromTemplates) {
  MappingResult result;
  if (columns) {
    result = mappingOfList(*columns);
    if (header) rows_.next(row_);
  } else {
    bool found = false;
    while ((found = rows_.next(row_)) && blankRow(row_)) {
    }
    if (!found) throw CsvError(0, "there is no header row; name the columns in it, or give them with --columns");
    result = mappingOfHeader(row_.fields, "the header row", linesFromTemplates);
  }
  if (!result.mapping) throw CsvError(0, result.error);
  mapping_ = std::move(*result.mapping);
  orders_.emplace(mapping_);
}

bool CsvContactSource::next(Contact& contact, std::size_t& number) {
  do {
    if (!rows_.next(row_)) return false;
  } while (orders_->passedOver(row_));
  number = row_.number;
  contactOfRow(mapping_, row_, keepNamed_, contact);
  return true;
}

void CsvContactSource::usedByTemplates(const std::vector<std::string>& names) {
  std::erase_if(mapping_.unused, [&](const std::string& unused) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return console::quoted(name) == unused; });
  });
}

std::vector<std::string> CsvContactSource::describeFields() const { return describeMapping(mapping_); }

std::string CsvContactSource::summaryNote() const {
  std::string note = orders_->summaryNote();
  const auto add = [&note](std::string_view more) {
    if (!more.empty()) note += (note.empty() ? "" : "; ") + std::string(more);
  };
  if (!text_) {
    add(rows_.note());
  } else if (text_->found() == EncodingFound::Windows1252Fallback) {
    add("read as Windows-1252, as it is not UTF-8");
  } else if (text_->readTwice()) {
    add(kReadTwiceNote);
  }
  return note;
}

}  // namespace bulk
