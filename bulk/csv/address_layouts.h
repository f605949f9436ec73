#pragma once
// Which column of an address list feeds which part of a contact, from its header row: the
// exports of Google Contacts (both forms), Outlook and Thunderbird, spreadsheets with the
// words people write in the common European languages, and the label's own columns (line1
// to line4, phone, file) as `tagwell export` writes them. Headers match whatever their letter
// case, blanks, punctuation and accents. The table of these names is in one place, the .cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bulk/address/contact.h"
#include "bulk/csv/csv_rows.h"

namespace bulk {

class TextDecoder;

// The part of a contact a column feeds.
enum class Part : std::uint8_t {
  File,
  Line1,
  Line2,
  Line3,
  Line4,
  LabelPhone,
  FullName,
  NameOrFamily,  // "Name", "Nom": the family name beside a given-name column, the full name otherwise
  NameOrGiven,   // "Nombre", "Nome": the given name beside a family-name column, the full name otherwise
  Prefix,
  Given,
  Middle,
  Family,
  Suffix,
  Organization,
  PoBox,
  Extended,
  Street,
  Locality,
  Region,
  Postcode,
  Country,
  AddressKind,  // the label of a numbered address (Google's "Address 1 - Label"): home, work
  Phone,
  PhoneKind,  // the label of a numbered phone (Google's "Phone 1 - Label")
};

enum class Where : std::uint8_t { Home, Work, Other, Numbered };

struct ColumnRole {
  Part part = Part::FullName;
  Where where = Where::Other;
  PhoneKind phone = PhoneKind::Other;
  bool preferred = false;
  unsigned group = 0;  // the number of a numbered address or phone
};

// The role of a header field, or nothing for a column that feeds no part.
std::optional<ColumnRole> roleOfHeader(const std::string& header);

struct ColumnMapping {
  std::vector<std::string> names;                // the header fields, trimmed
  std::vector<std::optional<ColumnRole>> roles;  // by position
  bool labelColumns = false;                     // the file gives the label's own lines
  std::vector<std::string> unused;               // the header fields that feed nothing, quoted
};
struct MappingResult {
  std::optional<ColumnMapping> mapping;
  std::string error;
};
// The mapping of a header row; an error when it gives no column a label can be made from.
// `where` names the header in the error ("the header row", "--columns").
MappingResult mappingOfHeader(const std::vector<std::string>& header, const char* where);
// The names of a list separated by commas (an empty entry or "-" is a column not used), each
// of which must be known.
MappingResult mappingOfList(const std::string& list);

// A row's fields as a contact by the mapping.
void contactOfRow(const ColumnMapping& mapping, const CsvRow& row, bool keepNamed, Contact& contact);

// Which columns feed which part of the label, one line each.
std::vector<std::string> describeMapping(const ColumnMapping& mapping);

// The contacts of a CSV file, one per row after the header.
class CsvContactSource final : public ContactSource {
 public:
  // Reads the header (unless `columns` is given, with `header` to pass over a first row);
  // raises CsvError or DecodingError, and CsvError for a header that maps no column.
  CsvContactSource(TextDecoder& text, std::optional<char> delimiter, const std::optional<std::string>& columns,
                   bool header);

  bool next(Contact& contact, std::size_t& number) override;
  std::optional<std::vector<std::string>> fieldNames() const override { return mapping_.names; }
  void keepNamed(bool keep) override { keepNamed_ = keep; }
  std::vector<std::string> describeFields() const override;
  std::string summaryNote() const override;

  const ColumnMapping& mapping() const { return mapping_; }

 private:
  TextDecoder& text_;
  CsvReader reader_;
  ColumnMapping mapping_;
  bool keepNamed_ = false;
  CsvRow row_;
};

}  // namespace bulk
