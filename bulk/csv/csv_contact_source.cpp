#include "bulk/csv/csv_contact_source.h"

#include <utility>

#include "bulk/csv/row_contact.h"
#include "bulk/text/text_decoding.h"

namespace bulk {

CsvContactSource::CsvContactSource(TextDecoder& text, std::optional<char> delimiter,
                                   const std::optional<std::string>& columns, bool header)
    : text_(&text), reader_(std::in_place, text, delimiter), rows_(*reader_) {
  readHeader(columns, header);
}

CsvContactSource::CsvContactSource(RowSource& rows, const std::optional<std::string>& columns, bool header)
    : rows_(rows) {
  readHeader(columns, header);
}

void CsvContactSource::readHeader(const std::optional<std::string>& columns, bool header) {
  MappingResult result;
  if (columns) {
    result = mappingOfList(*columns);
    if (header) rows_.next(row_);
  } else {
    bool found = false;
    while ((found = rows_.next(row_)) && row_.fields.empty()) {
    }
    if (!found) throw CsvError(0, "there is no header row; name the columns in it, or give them with --columns");
    result = mappingOfHeader(row_.fields, "the header row");
  }
  if (!result.mapping) throw CsvError(0, result.error);
  mapping_ = std::move(*result.mapping);
}

bool CsvContactSource::next(Contact& contact, std::size_t& number) {
  if (!rows_.next(row_)) return false;
  number = row_.number;
  contactOfRow(mapping_, row_, keepNamed_, contact);
  return true;
}

std::vector<std::string> CsvContactSource::describeFields() const { return describeMapping(mapping_); }

std::string CsvContactSource::summaryNote() const {
  if (!text_) return rows_.note();
  if (text_->found() == EncodingFound::Windows1252Fallback) return "read as Windows-1252, as it is not UTF-8";
  return {};
}

}  // namespace bulk
