#pragma once
// The contacts of a CSV file, one per row after the header: the rows read through libcsv, the
// columns mapped from the header (or the names given with --columns), each row made a contact.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bulk/address/contact.h"
#include "bulk/csv/column_mapping.h"
#include "bulk/csv/csv_rows.h"

namespace bulk {

class TextDecoder;

class CsvContactSource final : public ContactSource {
 public:
  // Reads the header (unless `columns` is given, with `header` to pass over a first row);
  // raises CsvError or DecodingError, and CsvError for a header that maps no column.
  CsvContactSource(TextDecoder& text, std::optional<char> delimiter, const std::optional<std::string>& columns,
                   bool header);
  // The same over rows from elsewhere (a sheet of a workbook), which raise errors of their own.
  CsvContactSource(RowSource& rows, const std::optional<std::string>& columns, bool header);

  bool next(Contact& contact, std::size_t& number) override;
  std::optional<std::vector<std::string>> fieldNames() const override { return mapping_.names; }
  void keepNamed(bool keep) override { keepNamed_ = keep; }
  std::vector<std::string> describeFields() const override;
  std::string summaryNote() const override;

  const ColumnMapping& mapping() const { return mapping_; }

 private:
  void readHeader(const std::optional<std::string>& columns, bool header);

  TextDecoder* text_ = nullptr;  // of a CSV file
  std::optional<CsvReader> reader_;
  RowSource& rows_;
  ColumnMapping mapping_;
  bool keepNamed_ = false;
  CsvRow row_;
};

}  // namespace bulk
