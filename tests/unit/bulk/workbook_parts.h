#pragma once
// Workbooks made for the tests from small XML parts, zipped with libzip as a spreadsheet
// program stores them: an .xlsx of one sheet (its cells, shared strings and number formats),
// an .ods of its content.xml, or any parts at all.

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temporary_folder.h"

namespace bulk_testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

// The bytes of a ZIP archive of the parts, each deflated (or stored, with `stored`).
inline std::string zipped(const Parts& parts, bool stored = false) {
  const testing_support::TemporaryFolder folder("tagwell-zip");
  const std::string path = (folder.path() / "parts.zip").string();
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  EXPECT_NE(archive, nullptr);
  if (!archive) return {};
  for (const auto& [name, text] : parts) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << name;
    if (stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kSpreadsheetMl = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// An .xlsx whose sheets are given as their <sheetData> contents, named as given; with shared
// strings (each an <si>'s contents) and cell formats (the format code of each style, from
// style 1; style 0 is General).
struct XlsxBook {
  std::vector<std::pair<std::string, std::string>> sheets;  // name, rows
  std::vector<std::string> strings;
  std::vector<std::string> formats;
  bool date1904 = false;
};

inline Parts xlsxParts(const XlsxBook& book) {
  const std::string rel = std::string(kRelations) + "/";
  Parts parts{
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel +
           "officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>"}};
  std::string workbook = std::string("<workbook xmlns=\"") + kSpreadsheetMl + "\" xmlns:r=\"" + kRelations + "\">" +
                         (book.date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>";
  std::string relations = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 1);
    workbook +=
        "<sheet name=\"" + book.sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
    relations += "<Relationship Id=\"" + id + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet" +
                 std::to_string(i + 1) + ".xml\"/>";
    parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                       std::string("<worksheet xmlns=\"") + kSpreadsheetMl + "\"><sheetData>" + book.sheets[i].second +
                           "</sheetData></worksheet>");
  }
  relations += "<Relationship Id=\"rIdS\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  relations += "<Relationship Id=\"rIdT\" Type=\"" + rel + "styles\" Target=\"/xl/styles.xml\"/></Relationships>";
  parts.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels", relations);
  std::string strings = std::string("<sst xmlns=\"") + kSpreadsheetMl + "\">";
  for (const std::string& s : book.strings) strings += "<si>" + s + "</si>";
  parts.emplace_back("xl/sharedStrings.xml", strings + "</sst>");
  std::string styles = std::string("<styleSheet xmlns=\"") + kSpreadsheetMl + "\"><numFmts>";
  std::string xfs = "<cellXfs><xf numFmtId=\"0\"/>";
  for (std::size_t i = 0; i < book.formats.size(); ++i) {
    std::string code;
    for (const char c : book.formats[i]) code += c == '"' ? std::string("&quot;") : std::string(1, c);
    styles += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + code + "\"/>";
    xfs += "<xf numFmtId=\"" + std::to_string(164 + i) + "\"/>";
  }
  parts.emplace_back("xl/styles.xml", styles + "</numFmts><cellStyleXfs><xf numFmtId=\"1\"/></cellStyleXfs>" + xfs +
                                          "</cellXfs></styleSheet>");
  return parts;
}

inline std::string xlsx(const XlsxBook& book) { return zipped(xlsxParts(book)); }

// An .ods whose tables are given as their contents (rows), named as given.
inline std::string ods(const std::vector<std::pair<std::string, std::string>>& tables) {
  std::string content =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>";
  for (const auto& [name, rows] : tables)
    content += "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
  content += "</office:spreadsheet></office:body></office:document-content>";
  return zipped({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}, true);
}

// A file of the test fixtures of workbooks made once by LibreOffice from contacts.fods.
inline std::string sheetFixture(const char* name) {
  std::ifstream in(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/sheets/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace bulk_testing
