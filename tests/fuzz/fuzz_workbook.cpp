// Arbitrary bytes read as a workbook: the first byte chooses how the rest is taken, as a whole
// ZIP archive, or as the XML of one part of an .xlsx (its sheet, its shared strings, its
// styles) or of an .ods (its content), stored in a ZIP made here around it; or as a number and
// a number format.
//
// Checked: reading ends, either at the end of the sheet or with a SheetError; the rows come in
// rising order of their numbers; no row is empty, none has an empty last cell, and none is
// past the bounds given (its cells, each cell's bytes, the row's bytes); a part past the limit
// is refused rather than read; a number is shown in a bounded text.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulk/sheet/number_format.h"
#include "bulk/sheet/sheet_reader.h"

namespace {

constexpr sheet::RowLimits kLimits{256, 1024, 32};
constexpr std::uint64_t kLargestPart = 1 << 20;

void check(bool ok) {
  if (!ok) std::abort();
}

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, unsigned long value) {
  put16(out, static_cast<unsigned>(value & 0xFFFF));
  put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

// A ZIP archive of the parts, each stored as it is.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string out, directory;
  for (const auto& [name, data] : parts) {
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    const std::size_t offset = out.size();
    out += "PK\x03\x04";
    put16(out, 10), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    put32(out, crc), put32(out, data.size()), put32(out, data.size());
    put16(out, static_cast<unsigned>(name.size())), put16(out, 0);
    out += name + data;
    directory += "PK\x01\x02";
    put16(directory, 20), put16(directory, 10), put16(directory, 0), put16(directory, 0), put16(directory, 0),
        put16(directory, 0);
    put32(directory, crc), put32(directory, data.size()), put32(directory, data.size());
    put16(directory, static_cast<unsigned>(name.size())), put16(directory, 0), put16(directory, 0), put16(directory, 0),
        put16(directory, 0);
    put32(directory, 0), put32(directory, offset);
    directory += name;
  }
  const std::size_t at = out.size();
  out += directory + "PK\x05\x06";
  put16(out, 0), put16(out, 0), put16(out, static_cast<unsigned>(parts.size())),
      put16(out, static_cast<unsigned>(parts.size()));
  put32(out, directory.size()), put32(out, at), put16(out, 0);
  return out;
}

const char* const kRelations =
    "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"r2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"r3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";

std::string xlsxWith(const std::string& name, std::string_view xml) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"r1\" xmlns:r=\"r\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", kRelations},
      {"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c s=\"1\"><v>2134</v></c></row></sheetData></worksheet>"},
      {"xl/sharedStrings.xml", "<sst><si><t>a</t></si></sst>"},
      {"xl/styles.xml",
       "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"00000\"/></numFmts>"
       "<cellXfs><xf/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
  };
  for (auto& [part, text] : parts) {
    if (part == name) text.assign(xml);
  }
  return storedZip(parts);
}

void readAll(const std::string& bytes) {
  try {
    const std::unique_ptr<sheet::SheetReader> reader =
        sheet::openZipWorkbookBytes(bytes, std::nullopt, kLimits, kLargestPart);
    sheet::SheetRow row;
    std::size_t last = 0;
    while (reader->next(row)) {
      check(row.number > last && row.number <= sheet::kMostRows);
      last = row.number;
      check(!row.cells.empty() && !row.cells.back().empty() && row.cells.size() <= kLimits.mostCells);
      std::size_t bytesOfRow = 0;
      for (const std::string& cell : row.cells) {
        check(cell.size() <= kLimits.longestCell);
        bytesOfRow += cell.size();
      }
      check(bytesOfRow <= kLimits.longestRow);
    }
  } catch (const sheet::SheetError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
      readAll(std::string(rest));
      break;
    case 1:
      readAll(xlsxWith("xl/worksheets/sheet1.xml", rest));
      break;
    case 2:
      readAll(xlsxWith("xl/sharedStrings.xml", rest));
      break;
    case 3:
      readAll(xlsxWith("xl/styles.xml", rest));
      break;
    case 4:
      readAll(storedZip(
          {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", std::string(rest)}}));
      break;
    case 5: {
      if (rest.size() < sizeof(double)) break;
      double value = 0;
      std::memcpy(&value, rest.data(), sizeof value);
      const std::string shown = sheet::formattedNumber(value, rest.substr(sizeof value));
      // Each token of the code shows a bounded text: a date part, a number as General, the digits.
      check(shown.size() <= 24 * rest.size() + 1024);
      break;
    }
  }
  return 0;
}
