// The sheet readers: a cell's value as the sheet shows it (the number formats of .xlsx, the
// shown text of .ods), the rows as the sheet numbers them, the sheet chosen, the same rows out
// of the workbooks LibreOffice wrote, and the workbooks that cannot be read, each refused with
// its cause.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulk/sheet/number_format.h"
#include "bulk/sheet/shared_strings.h"
#include "bulk/sheet/sheet_reader.h"
#include "tests/unit/bulk/workbook_parts.h"

namespace bulk_testing {
namespace {

using Rows = std::vector<std::pair<std::size_t, std::vector<std::string>>>;

constexpr sheet::RowLimits kLimits{1000, 4000, 64};

Rows rowsOf(sheet::SheetReader& reader) {
  Rows rows;
  sheet::SheetRow row;
  while (reader.next(row)) rows.emplace_back(row.number, row.cells);
  return rows;
}

Rows rowsOfBytes(const std::string& bytes, const std::optional<std::string>& sheetName = std::nullopt,
                 const sheet::RowLimits& limits = kLimits) {
  const std::unique_ptr<sheet::SheetReader> reader = sheet::openZipWorkbookBytes(bytes, sheetName, limits);
  return rowsOf(*reader);
}

// The error reading the workbook raises; empty when it reads to its end.
std::string failureOf(const std::string& bytes, const std::optional<std::string>& sheetName = std::nullopt,
                      const sheet::RowLimits& limits = kLimits, std::uint64_t largestPart = sheet::kLargestPart) {
  try {
    const std::unique_ptr<sheet::SheetReader> reader =
        sheet::openZipWorkbookBytes(bytes, sheetName, limits, largestPart);
    rowsOf(*reader);
  } catch (const sheet::SheetError& error) {
    return (error.row > 0 ? "row " + std::to_string(error.row) + ": " : std::string()) + error.what();
  }
  return {};
}

TEST(NumberFormatTest, ANumberIsShownAsItsFormatShowsIt) {
  const struct {
    double value;
    const char* code;
    const char* shown;
  } cases[] = {
      {2134, "00000", "02134"},           // a ZIP code keeps its leading zero
      {1500002, "000-0000", "150-0002"},  // a Japanese postcode its hyphen
      {123, "000-0000", "000-0123"},
      {90210, "00000", "90210"},
      {1234567, "00000", "1234567"},  // more digits than places: all of them
      {1234.5, "#,##0.00", "1,234.50"},
      {1234567, "#,##0", "1,234,567"},
      {0.25, "0%", "25%"},
      {3.14159, "0.00", "3.14"},
      {2.5, "0.0#", "2.5"},
      {-42, "0;(0)", "(42)"},
      {-42, "0", "-42"},
      {7, "\"No. \"0", "No. 7"},
      {7, "[Red]0", "7"},
      {43891, "yyyy-mm-dd", "2020-03-01"},
      {43891, "d/m/yy", "1/3/20"},
      {43891, "dd mmm yyyy", "01 Mar 2020"},
      {43891, "dddd", "Sunday"},
      {43891.75, "h:mm AM/PM", "6:00 PM"},
      {43891.5, "yyyy-mm-dd hh:mm:ss", "2020-03-01 12:00:00"},
      {59, "yyyy-mm-dd", "1900-02-28"},
      {61, "yyyy-mm-dd", "1900-03-01"},
      {1.5, "General", "1.5"},
      {94043, "General", "94043"},
      {5, "@", "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::formattedNumber(c.value, c.code), c.shown) << c.code << " " << c.value;
  EXPECT_EQ(sheet::formattedNumber(0, "yyyy-mm-dd", true), "1904-01-01");
}

TEST(NumberFormatTest, GeneralShowsElevenCharactersAtMost) {
  const std::pair<double, const char*> cases[] = {
      {0.1 + 0.2, "0.3"},           {1.0 / 3.0, "0.333333333"},    {-2.5, "-2.5"},
      {12345678901, "12345678901"}, {123456789012, "1.23457E+11"}, {0.000001234, "1.234E-06"},
  };
  for (const auto& [value, shown] : cases) EXPECT_EQ(sheet::generalNumber(value), shown) << value;
  EXPECT_EQ(sheet::builtInFormat(14), "yyyy-mm-dd");
  EXPECT_EQ(sheet::builtInFormat(49), "@");
  EXPECT_EQ(sheet::builtInFormat(200), "");
}

TEST(XlsxReaderTest, EachKindOfCellIsShownAsTheSheetShowsIt) {
  const struct {
    const char* cell;  // the <c> element of cell A1
    const char* shown;
  } cases[] = {
      {R"(<c r="A1" t="s"><v>0</v></c>)", "02134"},       // a ZIP stored as text
      {R"(<c r="A1" t="s"><v>1</v></c>)", "Shibuya-ku"},  // runs, the phonetic guide left out
      {R"(<c r="A1" t="inlineStr"><is><t>Elm Rd</t></is></c>)", "Elm Rd"},
      {R"(<c r="A1" t="str"><f>B1</f><v>Hartford</v></c>)", "Hartford"},  // a formula's text
      {R"(<c r="A1" s="1"><v>2134</v></c>)", "02134"},                    // a number formatted 00000
      {R"(<c r="A1"><v>94043</v></c>)", "94043"},
      {R"(<c r="A1"><v>0.30000000000000004</v></c>)", "0.3"},
      {R"(<c r="A1" s="2"><v>43891</v></c>)", "01.03.2020"},
      {R"(<c r="A1" s="3"><v>43891</v></c>)", "2020-03-01"},  // the built-in short date
      {R"(<c r="A1" t="b"><v>1</v></c>)", "TRUE"},
      {R"(<c r="A1" t="e"><v>#N/A</v></c>)", "#N/A"},
      {R"(<c r="A1" t="inlineStr"><is><t>Flat 2_x000D__x000A_Back</t></is></c>)", "Flat 2\r\nBack"},
      {R"(<c r="A1" t="inlineStr"><is><t>Z&#252;rich</t></is></c>)", "Z\xC3\xBCrich"},
  };
  XlsxBook book;
  book.strings = {"<t>02134</t>",
                  "<r><t>Shibuya</t></r><r><t>-ku</t></r><rPh sb=\"0\" eb=\"1\"><t>シブヤ</t></rPh>"};
  book.formats = {"00000", "dd.mm.yyyy"};
  for (const auto& c : cases) {
    book.sheets = {{"Sheet1", std::string("<row r=\"1\">") + c.cell + "</row>"}};
    std::string bytes = xlsx(book);
    if (std::string_view(c.cell).find("s=\"3\"") != std::string_view::npos) {
      // Style 3 is the built-in format 14, which the workbook names by its number alone.
      XlsxBook builtIn = book;
      Parts parts = xlsxParts(builtIn);
      for (auto& [name, text] : parts) {
        if (name == "xl/styles.xml") text.insert(text.find("</cellXfs>"), "<xf numFmtId=\"14\"/>");
      }
      bytes = zipped(parts);
    }
    EXPECT_EQ(rowsOfBytes(bytes), (Rows{{1, {c.shown}}})) << c.cell;
  }
}

TEST(XlsxReaderTest, RowsKeepTheSheetsNumbersAndCellsTheirColumns) {
  XlsxBook book;
  book.sheets = {
      {"Sheet1",
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="C1" t="inlineStr"><is><t>c</t></is></c></row>)"
       R"(<row r="2"><c r="A2" s="0"/><c r="B2" t="inlineStr"><is><t></t></is></c></row>)"
       R"(<row r="5"><c r="AA5"><v>1</v></c></row>)"
       R"(<row><c><v>1</v></c><c><v>2</v></c></row>)"}};
  std::vector<std::string> wide(27);
  wide[26] = "1";
  EXPECT_EQ(rowsOfBytes(xlsx(book)), (Rows{{1, {"a", "", "c"}}, {5, wide}, {6, {"1", "2"}}}));
}

TEST(XlsxReaderTest, TheFirstWorksheetOrTheOneNamedIsRead) {
  XlsxBook book;
  book.sheets = {{"Home", R"(<row r="1"><c t="inlineStr"><is><t>home</t></is></c></row>)"},
                 {"Work &amp; more", R"(<row r="1"><c t="inlineStr"><is><t>work</t></is></c></row>)"}};
  Parts parts = xlsxParts(book);
  // A chart sheet first in the workbook is not a sheet of cells.
  for (auto& [name, text] : parts) {
    if (name == "xl/workbook.xml")
      text.insert(text.find("<sheet "), "<sheet name=\"Chart\" sheetId=\"9\" r:id=\"rIdC\"/>");
    if (name == "xl/_rels/workbook.xml.rels") {
      text.insert(text.find("<Relationship "), std::string("<Relationship Id=\"rIdC\" Type=\"") + kRelations +
                                                   "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>");
    }
  }
  const std::string bytes = zipped(parts);
  EXPECT_EQ(rowsOfBytes(bytes), (Rows{{1, {"home"}}}));
  EXPECT_EQ(rowsOfBytes(bytes, "Work & more"), (Rows{{1, {"work"}}}));
  EXPECT_EQ(failureOf(bytes, "Office"), "it has no sheet \"Office\"; its sheets are \"Home\", \"Work & more\"");
  const std::unique_ptr<sheet::SheetReader> reader = sheet::openZipWorkbookBytes(bytes, "Work & more", kLimits);
  EXPECT_EQ(reader->sheetName(), "Work & more");
  EXPECT_EQ(reader->kind(), sheet::WorkbookKind::Xlsx);
}

// The text of shared string `i` of the tests: of lengths 1 to 97, so that many cross the
// blocks of the files they are kept in.
std::string sharedText(std::size_t i) {
  return std::to_string(i) + std::string(i % 97, static_cast<char>('a' + i % 26));
}

TEST(SharedStringsTest, StringsPastTheBoundInMemoryAreReadBackFromTheirFiles) {
  sheet::SharedStrings strings;
  constexpr std::size_t kCount = sheet::SharedStrings::kStringsInMemory + 50'000;
  for (std::size_t i = 0; i < kCount; ++i) {
    strings.add(sharedText(i));
    if (i == 1000) {
      EXPECT_FALSE(strings.spilled());
    }
  }
  EXPECT_TRUE(strings.spilled());
  ASSERT_EQ(strings.count(), kCount);
  // In the order cells mostly name them, and out of it: the first, the last, back and forth.
  for (std::size_t i = 0; i < kCount; i += 7) ASSERT_EQ(strings.at(i), sharedText(i)) << i;
  for (const std::size_t i :
       {kCount - 1, std::size_t{0}, kCount / 2, std::size_t{1}, kCount - 2, std::size_t{65'537}}) {
    EXPECT_EQ(strings.at(i), sharedText(i)) << i;
  }
  // Past the count in memory, however short the strings.
  sheet::SharedStrings many;
  for (std::size_t i = 0; i <= sheet::SharedStrings::kStringsInMemory; ++i) many.add(i % 2 ? "" : "x");
  EXPECT_TRUE(many.spilled());
  EXPECT_EQ(many.at(sheet::SharedStrings::kStringsInMemory), "x");
  EXPECT_EQ(many.at(1), "");
}

TEST(XlsxReaderTest, AWorkbookOfManySharedStringsIsReadWhole) {
  XlsxBook book;
  constexpr std::size_t kCount = sheet::SharedStrings::kStringsInMemory + 1000;
  for (std::size_t i = 0; i < kCount; ++i) book.strings.push_back("<t>" + sharedText(i) + "</t>");
  std::string rows;
  Rows expected;
  std::size_t number = 0;
  for (const std::size_t i : {std::size_t{3}, kCount - 1, std::size_t{0}, kCount / 2}) {
    ++number;
    rows += "<row r=\"" + std::to_string(number) + "\"><c t=\"s\"><v>" + std::to_string(i) + "</v></c></row>";
    expected.push_back({number, {sharedText(i)}});
  }
  book.sheets = {{"Sheet1", rows}};
  EXPECT_EQ(rowsOfBytes(xlsx(book)), expected);
}

TEST(OdsReaderTest, CellsAreTheirShownTextAndRepeatsStandForTheirCopies) {
  const std::string rows =
      // The shown text wins over the value; a value without text stands for itself.
      R"(<table:table-row><table:table-cell office:value-type="float" office:value="2134"><text:p>02134</text:p>)"
      R"(</table:table-cell>)"
      R"(<table:table-cell office:value-type="float" office:value="1.5"/>)"
      R"(<table:table-cell table:number-columns-repeated="2"><text:p>Monaco</text:p></table:table-cell>)"
      R"(<table:table-cell table:number-columns-repeated="1020"/></table:table-row>)"
      // Spaces, tabs and line breaks of the text; paragraphs on lines of their own; a comment left out.
      R"(<table:table-row><table:table-cell><office:annotation><text:p>call first</text:p></office:annotation>)"
      R"(<text:p>12<text:s text:c="2"/>Main<text:tab/>St<text:line-break/>Rear</text:p><text:p>)"
      R"(<text:span>Flat</text:span> 2</text:p>)"
      R"(</table:table-cell><table:covered-table-cell/><table:table-cell><text:p>x</text:p></table:table-cell>)"
      R"(</table:table-row>)"
      // Empty rows in between and a row repeated: each copy numbered.
      R"(<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="1024"/>)"
      R"(</table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="2"><table:table-cell><text:p>same</text:p></table:table-cell>)"
      R"(</table:table-row>)"
      // LibreOffice's end of a sheet: a million empty rows, which are not read as rows, and
      // past them an empty row of its own, as a sheet of more rows may end.
      R"(<table:table-row table:number-rows-repeated="1048567">)"
      R"(<table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="2000"><table:table-cell table:number-columns-repeated="1024"/>)"
      R"(</table:table-row>)";
  EXPECT_EQ(rowsOfBytes(ods({{"Sheet1", rows}})), (Rows{{1, {"02134", "1.5", "Monaco", "Monaco"}},
                                                        {2, {"12  Main\tSt\nRear\nFlat 2", "", "x"}},
                                                        {6, {"same"}},
                                                        {7, {"same"}}}));
}

TEST(OdsReaderTest, TheFirstTableOrTheOneNamedIsRead) {
  const std::string bytes =
      ods({{"Home", "<table:table-row><table:table-cell><text:p>home</text:p></table:table-cell></table:table-row>"},
           {"Work", "<table:table-row><table:table-cell><text:p>work</text:p></table:table-cell></table:table-row>"}});
  EXPECT_EQ(rowsOfBytes(bytes), (Rows{{1, {"home"}}}));
  EXPECT_EQ(rowsOfBytes(bytes, "Work"), (Rows{{1, {"work"}}}));
  EXPECT_EQ(failureOf(bytes, "Office"), "it has no sheet \"Office\"; its sheets are \"Home\", \"Work\"");
}

TEST(SheetReaderTest, TheWorkbooksLibreOfficeWroteGiveTheSameRows) {
  const std::vector<std::string> header{"Name", "Street", "City", "State", "Zip", "Country", "Phone", "Joined"};
  const Rows home{
      {1, header},
      {2, {"Ada Lovelace", "12 Main St", "Boston", "MA", "02134", "United States", "617 555 0100", "2020-03-01"}},
      {3, {"Grace Hopper", "1 Navy Way", "Arlington", "VA", "02204", "United States"}},
      {4, {"Rainier Grimaldi", "Palais Princier", "Monaco", "Monaco", "98000", "Monaco"}}};
  EXPECT_EQ(rowsOfBytes(sheetFixture("contacts.xlsx")), home);
  EXPECT_EQ(rowsOfBytes(sheetFixture("contacts.ods")), home);
  // libfreexl gives a number without its format: the ZIP code formatted 00000 loses its zero.
  Rows xls = home;
  xls[1].second[4] = "2134";
  const std::unique_ptr<sheet::SheetReader> reader =
      sheet::openXls(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/sheets/contacts.xls", std::nullopt, kLimits);
  EXPECT_EQ(rowsOf(*reader), xls);
  const Rows work{
      {1, {"Name", "Company", "Street", "Postcode", "City", "Country"}},
      {2, {"Lukas Meier", "Meier Treuhand AG", "Bahnhofstrasse 1", "8001", "Z\xC3\xBCrich", "Switzerland"}}};
  EXPECT_EQ(rowsOfBytes(sheetFixture("contacts.xlsx"), "Work"), work);
  EXPECT_EQ(rowsOfBytes(sheetFixture("contacts.ods"), "Work"), work);
  const std::unique_ptr<sheet::SheetReader> xlsWork =
      sheet::openXls(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/sheets/contacts.xls", "Work", kLimits);
  EXPECT_EQ(rowsOf(*xlsWork), work);
}

TEST(SheetReaderTest, AWorkbookThatCannotBeReadIsRefusedWithItsCause) {
  XlsxBook book;
  book.sheets = {{"Sheet1", R"(<row r="1"><c t="inlineStr"><is><t>a</t></is></c></row>)"}};
  const auto withPart = [&book](const std::string& name, const std::string& text) {
    Parts parts = xlsxParts(book);
    for (auto& [part, bytes] : parts) {
      if (part == name) bytes = text;
    }
    return zipped(parts);
  };
  const auto withRows = [&book](const std::string& rows) {
    XlsxBook changed = book;
    changed.sheets[0].second = rows;
    return xlsx(changed);
  };
  const std::string cells64 = [] {
    std::string row = "<row r=\"3\">";
    for (int i = 0; i < 65; ++i) row += "<c t=\"inlineStr\"><is><t>x</t></is></c>";
    return row + "</row>";
  }();
  const struct {
    const char* name;
    std::string bytes;
    std::string failure;
  } cases[] = {
      {"not a ZIP", "Name,Street\n", "it is not a ZIP archive that can be read (Not a zip archive)"},
      {"a ZIP of something else", zipped({{"notes.txt", "hello"}}),
       "a ZIP archive that holds no spreadsheet (.xlsx or .ods), not an address list"},
      {"a Word document", zipped({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w/>"}}),
       "a Word document, not a spreadsheet nor an address list"},
      {"an OpenDocument text", zipped({{"mimetype", "application/vnd.oasis.opendocument.text"}}, true),
       "an OpenDocument file of another kind (text), not a spreadsheet nor an address list"},
      {"the sheet's part missing",
       [&] {
         Parts parts = xlsxParts(book);
         std::erase_if(parts, [](const auto& p) { return p.first == "xl/worksheets/sheet1.xml"; });
         return zipped(parts);
       }(),
       "it has no part xl/worksheets/sheet1.xml"},
      {"broken XML", withPart("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>\n<c></row>"),
       "its part xl/worksheets/sheet1.xml is broken at line 2 (mismatched tag)"},
      {"broken shared strings", withPart("xl/sharedStrings.xml", "<sst><si><t>a</si>"),
       "its part xl/sharedStrings.xml is broken at line 1 (mismatched tag)"},
      {"a shared string not there", withRows(R"(<row r="7"><c t="s"><v>3</v></c></row>)"),
       "row 7: a cell names shared string 3, which the workbook does not have"},
      {"a value past the columns", withRows(cells64),
       "row 3: a value in column 65, past the 64 columns an address list may have"},
      {"a cell too long",
       withRows("<row r=\"2\"><c t=\"inlineStr\"><is><t>" + std::string(1001, 'x') + "</t></is></c></row>"),
       "row 2: a cell over 1000 bytes"},
      {"a row too long",
       withRows("<row r=\"2\">" +
                [] {
                  std::string cells;
                  for (int i = 0; i < 5; ++i)
                    cells += "<c t=\"inlineStr\"><is><t>" + std::string(900, 'x') + "</t></is></c>";
                  return cells;
                }() +
                "</row>"),
       "row 2: a row over 4000 bytes"},
      {"a row past the last", withRows(R"(<row r="1048577"><c><v>1</v></c></row>)"),
       "row 1048577: the sheet has a value in a row past row 1048576, the most a spreadsheet has"},
      {"an ODS row repeated past the last",
       ods({{"S",
             R"(<table:table-row table:number-rows-repeated="1048577"><table:table-cell><text:p>x</text:p>)"
             R"(</table:table-cell></table:table-row>)"}}),
       "row 1048577: the sheet has a value in a row past row 1048576, the most a spreadsheet has"},
      {"an ODS value repeated past the columns",
       ods({{"S",
             R"(<table:table-row><table:table-cell table:number-columns-repeated="100"><text:p>x</text:p>)"
             R"(</table:table-cell></table:table-row>)"}}),
       "row 1: a value in column 65, past the 64 columns an address list may have"},
      {"an ODS without content", zipped({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}, true),
       "it has no part content.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.bytes), c.failure) << c.name;
}

// The archive with the size it gives for a part's inflated bytes changed, in the part's local
// header and in the central directory, as a ZIP bomb may lie about it.
std::string withDeclaredSize(std::string bytes, const std::string& name, std::uint32_t size) {
  const auto put = [&bytes](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const auto word = [&bytes](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  std::size_t changed = 0;
  for (std::size_t at = 0; at + 46 < bytes.size(); ++at) {
    if (bytes.compare(at, 4, "PK\x03\x04") == 0 && bytes.compare(at + 30, name.size(), name) == 0 &&
        word(at + 26) == name.size()) {
      put(at + 22, size);
      ++changed;
    } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 && bytes.compare(at + 46, name.size(), name) == 0 &&
               word(at + 28) == name.size()) {
      put(at + 24, size);
      ++changed;
    }
  }
  EXPECT_EQ(changed, 2u) << name;
  return bytes;
}

TEST(SheetReaderTest, APartThatInflatesPastTheLimitIsRefusedAsAZipBomb) {
  // One MiB as the limit here; the program's is kLargestPart. A sheet of rows that are all the
  // same, as a ZIP bomb is, deflated to a few kilobytes.
  constexpr std::uint64_t kMiB = 1 << 20;
  XlsxBook book;
  std::string rows;
  for (int i = 1; i <= 40'000; ++i) rows += "<row><c t=\"inlineStr\"><is><t>bomb</t></is></c></row>";
  book.sheets = {{"Sheet1", rows}};
  const std::string bytes = xlsx(book);
  ASSERT_LT(bytes.size(), 64 * 1024u);
  const std::string refusal =
      "its part xl/worksheets/sheet1.xml inflates past 1 MiB, the most a workbook's part may hold (a ZIP bomb?)";
  EXPECT_EQ(failureOf(bytes), "");
  // By the size the archive gives for it, before a row is read.
  EXPECT_EQ(failureOf(bytes, std::nullopt, kLimits, kMiB), refusal);
  // By what it inflates to, where the archive gives a size that is not true: the rows before
  // the limit were handed out whole before it was found.
  const std::string lying = withDeclaredSize(bytes, "xl/worksheets/sheet1.xml", 1000);
  const std::unique_ptr<sheet::SheetReader> reader = sheet::openZipWorkbookBytes(lying, std::nullopt, kLimits, kMiB);
  sheet::SheetRow row;
  std::size_t read = 0;
  try {
    while (reader->next(row)) {
      EXPECT_EQ(row.cells, std::vector<std::string>{"bomb"});
      ++read;
    }
    ADD_FAILURE() << "read to the end";
  } catch (const sheet::SheetError& error) {
    EXPECT_EQ(error.what(), refusal);
  }
  EXPECT_GT(read, 10'000u);
  EXPECT_LT(read, 40'000u);
}

TEST(SheetReaderTest, AnXlsThatCannotBeReadIsRefusedWithItsCause) {
  const testing_support::TemporaryFolder folder("tagwell-xls");
  const std::string path = (folder.path() / "broken.xls").string();
  std::ofstream(path, std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                               std::string(600, '\x7f');
  try {
    sheet::openXls(path, std::nullopt, kLimits);
    ADD_FAILURE() << "read";
  } catch (const sheet::SheetError& error) {
    EXPECT_EQ(std::string(error.what()).substr(0, 13), "it is a broke") << error.what();
  }
  try {
    sheet::openXls(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/sheets/contacts.xls", "Office", kLimits);
    ADD_FAILURE() << "read";
  } catch (const sheet::SheetError& error) {
    EXPECT_STREQ(error.what(), "it has no sheet \"Office\"; its sheets are \"Home\", \"Work\"");
  }
}

}  // namespace
}  // namespace bulk_testing
