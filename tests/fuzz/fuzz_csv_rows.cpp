// Arbitrary files through the text decoding and the CSV reader, as import reads them.
//
// Input layout: byte 0 picks the delimiter (bits 0-1: found from the header, comma, semicolon,
// tab) and the encoding (bits 2-3: found from the file, UTF-16LE, ISO-8859-1, WINDOWS-1252);
// the rest is the file.
//
// Checked: reading ends (with rows, or a CsvError or DecodingError), rows are numbered one
// up from the last, no row has more fields or bytes than the limits allow, and every field
// is valid UTF-8 when the text was converted (from a file taken as UTF-8, by its mark or its
// bytes, bytes that are not are handed on for the row to be refused).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "bulk/csv/csv_rows.h"
#include "bulk/text/text_decoding.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* const delimiters = "\0,;\t";
  const char* const encodings[] = {nullptr, "UTF-16LE", "ISO-8859-1", "WINDOWS-1252"};
  const std::optional<char> delimiter =
      (data[0] & 3) == 0 ? std::nullopt : std::optional<char>(delimiters[data[0] & 3]);
  const char* encoding = encodings[(data[0] >> 2) & 3];
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  // A text taken as read twice is UTF-8 as it was before.
  if (const std::optional<std::string> before =
          bulk::beforeReadTwice(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))) {
    check(bulk::firstNonUtf8(*before, false) == std::string::npos);
  }
  try {
    bulk::TextDecoder text(in, encoding ? std::optional<std::string>(encoding) : std::nullopt);
    bulk::CsvReader reader(text, delimiter);
    bulk::CsvRow row;
    std::size_t last = 0;
    while (reader.next(row)) {
      check(row.number == last + 1);
      last = row.number;
      check(row.fields.size() <= bulk::kMostCsvFields);
      std::size_t bytes = 0;
      for (const std::string& field : row.fields) {
        check(field.size() <= bulk::kLongestCsvField);
        if (text.encoding() != "UTF-8" || text.readTwice()) {
          check(bulk::firstNonUtf8(field, false) == std::string::npos);
        }
        bytes += field.size();
      }
      check(bytes <= bulk::kLongestCsvRow);
    }
  } catch (const bulk::CsvError&) {
  } catch (const bulk::DecodingError&) {
  }
  return 0;
}
