#pragma once
// Reading CSV as RFC 4180 and spreadsheets write it, through libcsv: fields quoted or not,
// commas, doubled quotes and line breaks inside quotes, rows ended by CR LF, LF or CR, and a
// UTF-8 byte-order mark at the start. Rows are numbered as a spreadsheet numbers them: the
// first row is 1, a blank line is a row of its own.

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bulk {

struct CsvRow {
  std::size_t number = 0;
  std::vector<std::string> fields;  // none for a blank line
};

// The input cannot be read as CSV: a quote out of place, a quoted field never closed, or a
// failure to read. `row` is the row where it happened (0 for a failure to read).
struct CsvError : std::runtime_error {
  CsvError(std::size_t row, const std::string& what) : std::runtime_error(what), row(row) {}
  std::size_t row;
};

// Parses a whole input; raises CsvError.
std::vector<CsvRow> readCsv(std::istream& in);
std::vector<CsvRow> readCsv(std::string_view text);

// One field as CSV writes it: quoted, with its quotes doubled, when it holds a comma, a quote
// or a line break; as it stands otherwise.
void appendCsvField(std::string& out, std::string_view field);

}  // namespace bulk
