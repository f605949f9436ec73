#pragma once
// Reading CSV as RFC 4180 and spreadsheets write it, through libcsv: fields quoted or not,
// doubled quotes and line breaks inside quotes, rows ended by CR LF, LF or CR (and Amazon's
// tab-separated order reports, which quote nothing, with their quotes as they stand). The delimiter
// (comma, semicolon or tab) is found from the header row unless given. Rows are numbered as a
// spreadsheet numbers them: the first row is 1, a blank line is a row of its own. Rows are
// read one at a time, so a file of any length takes bounded memory; a field, a row or a count
// of fields too large for any address list is refused.

#include <cstddef>
#include <deque>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bulk {

class TextDecoder;
class CsvParser;

struct CsvRow {
  std::size_t number = 0;
  std::vector<std::string> fields;  // none for a blank line
  bool lineEnded = true;            // false for a last row the input ends in, without its line end
};

// The input cannot be read as CSV: a quote out of place, a quoted field never closed, a row
// too large, or a failure to read. `row` is the row where it happened (0 for none).
struct CsvError : std::runtime_error {
  CsvError(std::size_t row, const std::string& what) : std::runtime_error(what), row(row) {}
  std::size_t row;
};

// The limits of a row: far beyond any address book's, far below the memory they would take.
inline constexpr std::size_t kLongestCsvField = 1 << 20;
inline constexpr std::size_t kLongestCsvRow = 4 << 20;
inline constexpr std::size_t kMostCsvFields = 4096;

// The delimiter a header row uses: the one of comma, semicolon and tab found most often
// outside quotes in its first line; a comma when it has none.
char delimiterOf(std::string_view firstLine);

// Where the rows of a list come from: a CSV file (CsvReader), or a sheet of a workbook; the
// header's mapping and the rows' contacts are made of either alike.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // The next row; false at the end.
  virtual bool next(CsvRow& row) = 0;
  // A note for the summary (which sheet was read); empty for none.
  virtual std::string note() const { return {}; }
};

class CsvReader final : public RowSource {
 public:
  // `delimiter`: given by the user, or nothing to find it from the first row.
  CsvReader(TextDecoder& text, std::optional<char> delimiter);
  ~CsvReader() override;
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next row; false at the end. Raises CsvError, and DecodingError from the text.
  bool next(CsvRow& row) override;

  char delimiter() const { return delimiter_; }

 private:
  std::unique_ptr<CsvParser> parser_;
  TextDecoder& text_;
  std::optional<char> given_;
  char delimiter_ = ',';
  bool started_ = false;
  bool finished_ = false;
};

// One field as CSV writes it: quoted, with its quotes doubled, when it holds a comma, a quote
// or a line break; as it stands otherwise.
void appendCsvField(std::string& out, std::string_view field);

// A field a spreadsheet would take as a formula (one starting with =, +, -, @, TAB or CR) is
// written with a single quote before it, which the spreadsheet shows it without; so is one
// already starting with quotes before such a character, so that reading takes exactly one
// quote away and gives back the field as it was.
bool guardedAsFormula(std::string_view field);
// The field with its guard where it takes one.
std::string guardedField(std::string_view field);
void appendGuardedField(std::string& out, std::string_view field);
// The field as it was before the guard: one quote fewer where the guard put one.
std::string_view unguardedField(std::string_view field);

// The field without the blanks and tabs around it.
std::string trimmedField(std::string_view field);

}  // namespace bulk
