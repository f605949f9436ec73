#pragma once
// The contacts of a CSV file, one per row after the header: the rows read through libcsv, the
// columns mapped from the header (or the names given with --columns), each row made a contact;
// in a shop's order export one per order, the rows of its further line items and a report's
// footer passed over.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bulk/address/contact.h"
#include "bulk/csv/column_mapping.h"
#include "bulk/csv/csv_rows.h"
#include "bulk/csv/order_rows.h"

namespace bulk {

class TextDecoder;

class CsvContactSource final : public ContactSource {
 public:
  // Reads the header (unless `columns` is given, with `header` to pass over a first row), the
  // first line that is not blank (eBay's reports start with an empty one); raises CsvError or
  // DecodingError, and CsvError for a header that maps no column (unless `linesFromTemplates`:
  // templates name the columns of the label's lines).
  CsvContactSource(TextDecoder& text, std::optional<char> delimiter, const std::optional<std::string>& columns,
                   bool header, bool linesFromTemplates = false);
  // The same over rows from elsewhere (a sheet of a workbook), which raise errors of their own.
  CsvContactSource(RowSource& rows, const std::optional<std::string>& columns, bool header,
                   bool linesFromTemplates = false);

  bool next(Contact& contact, std::size_t& number) override;
  std::optional<std::vector<std::string>> fieldNames() const override { return mapping_.names; }
  void keepNamed(bool keep) override { keepNamed_ = keep; }
  void usedByTemplates(const std::vector<std::string>& names) override;
  std::vector<std::string> describeFields() const override;
  std::string summaryNote() const override;

  const ColumnMapping& mapping() const { return mapping_; }

 private:
  void readHeader(const std::optional<std::string>& columns, bool header, bool linesFromTemplates);

  TextDecoder* text_ = nullptr;  // of a CSV file
  std::optional<CsvReader> reader_;
  RowSource& rows_;
  ColumnMapping mapping_;
  std::optional<OrderRows> orders_;
  bool keepNamed_ = false;
  CsvRow row_;
};

}  // namespace bulk
