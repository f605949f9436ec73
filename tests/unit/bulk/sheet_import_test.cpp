// Importing a workbook: its sheet's rows go through the header mapping as a CSV file's do, and
// give the same label files; a workbook that breaks part way keeps the labels before it whole
// and ends with the file, the sheet and the cause named. And the kind of every input, told
// from its first bytes and its name.

#include <gtest/gtest.h>

#include <sstream>

#include "bulk/input_kind.h"
#include "bulk/sheet_import.h"
#include "tests/unit/bulk/bulk_fixture.h"
#include "tests/unit/bulk/workbook_parts.h"

namespace bulk_testing {
namespace {

class SheetImportTest : public BulkTest {
 protected:
  // Imports the workbook's bytes, as a named regular file or, with `piped`, from a stream.
  Outcome importBook(const std::string& bytes, bulk::InputKind kind, bulk::ImportOptions options = {},
                     bool piped = false) {
    renew();
    const testing_support::TemporaryFolder elsewhere("tagwell-book");
    const std::string path = (elsewhere.path() / "book").string();
    std::ofstream(path, std::ios::binary) << bytes;
    std::istringstream in(bytes);
    std::ostringstream out, err;
    Outcome run;
    if (!options.address.homeCountry.size()) options.address.homeCountry = "US";
    run.status = bulk::importWorkbook(in, kind, piped ? std::string() : path, "\"book\"", options, *disk_, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }
};

TEST_F(SheetImportTest, AWorkbooksSheetGivesTheLabelsItsCsvGives) {
  const std::string csv =
      "Name,Street,City,State,Zip,Country,Phone,Joined\r\n"
      "Ada Lovelace,12 Main St,Boston,MA,02134,United States,617 555 0100,2020-03-01\r\n"
      "Grace Hopper,1 Navy Way,Arlington,VA,02204,United States,,\r\n"
      "Rainier Grimaldi,Palais Princier,Monaco,Monaco,98000,Monaco,,\r\n";
  bulk::ImportOptions options;
  options.address.homeCountry = "US";
  const Outcome fromCsv = import(csv, options);
  ASSERT_EQ(fromCsv.status, 0) << fromCsv.err;
  const std::map<std::string, std::string> labels = files();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels.at("ADALOVEL.TGW"),
            labelFile({"Ada Lovelace", "12 Main St", "Boston, MA 02134", "", "617 555 0100"}));
  for (const char* name : {"contacts.xlsx", "contacts.ods"}) {
    clearDirectory();
    const Outcome run = importBook(sheetFixture(name), bulk::InputKind::ZipWorkbook, options);
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(run.err, fromCsv.err) << name;
    EXPECT_EQ(files(), labels) << name;
    EXPECT_NE(run.out.find("3 labels written, 0 rows refused; sheet \"Home\" of "), std::string::npos) << run.out;
  }
  // From a pipe: copied to a temporary file first, as a workbook is not read in order.
  clearDirectory();
  const Outcome piped = importBook(sheetFixture("contacts.xlsx"), bulk::InputKind::ZipWorkbook, options, true);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(files(), labels);
}

TEST_F(SheetImportTest, TheSheetNamedIsReadAndOneNotThereIsRefused) {
  bulk::ImportOptions options;
  options.address.homeCountry = "US";
  options.sheet = "Work";
  for (const auto& [name, kind] : {std::pair{"contacts.xlsx", bulk::InputKind::ZipWorkbook},
                                   {"contacts.ods", bulk::InputKind::ZipWorkbook},
                                   {"contacts.xls", bulk::InputKind::Xls}}) {
    clearDirectory();
    options.sheet = "Work";
    const Outcome run = importBook(sheetFixture(name), kind, options);
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(files(),
              (std::map<std::string, std::string>{{"LUKASMEI.TGW", labelFile({"Lukas Meier", "Meier Treuhand AG",
                                                                              "Bahnhofstrasse 1",
                                                                              "8001 Z\x81rich, SWITZERLAND", ""})}}))
        << name;
    options.sheet = "Office";
    const Outcome missing = importBook(sheetFixture(name), kind, options);
    EXPECT_EQ(missing.status, bulk::kNothingDone);
    EXPECT_EQ(missing.err,
              "tagwell import: \"book\": it has no sheet \"Office\"; its sheets are \"Home\", \"Work\"; "
              "nothing was imported\n")
        << name;
  }
}

TEST_F(SheetImportTest, AWorkbookThatBreaksPartWayKeepsTheLabelsBeforeItWhole) {
  XlsxBook book;
  std::string rows =
      R"(<row r="1"><c t="inlineStr"><is><t>Name</t></is></c><c t="inlineStr"><is><t>City</t></is></c></row>)";
  for (int i = 2; i <= 4; ++i) {
    rows += "<row r=\"" + std::to_string(i) + "\"><c t=\"inlineStr\"><is><t>Person " + std::to_string(i) +
            "</t></is></c><c t=\"inlineStr\"><is><t>Town</t></is></c></row>";
  }
  book.sheets = {{"List", rows + "<row r=\"5\"><c t=\"inlineStr\"><is><t>cut"}};
  Parts parts = xlsxParts(book);
  for (auto& [name, text] : parts) {
    if (name == "xl/worksheets/sheet1.xml") text.resize(text.find("cut") + 3);
  }
  const Outcome run = importBook(zipped(parts), bulk::InputKind::ZipWorkbook);
  EXPECT_EQ(run.status, bulk::kNothingDone);
  EXPECT_EQ(run.err,
            "tagwell import: \"book\", sheet \"List\": its part xl/worksheets/sheet1.xml is broken at line 1 "
            "(no element found); the import stops here\n");
  EXPECT_EQ(files(),
            (std::map<std::string, std::string>{{"PERSON2.TGW", labelFile({"Person 2", "Town", "", "", ""})},
                                                {"PERSON3.TGW", labelFile({"Person 3", "Town", "", "", ""})},
                                                {"PERSON4.TGW", labelFile({"Person 4", "Town", "", "", ""})}}));
  EXPECT_NE(run.out.find("3 labels written, 0 rows refused; stopped at row 5"), std::string::npos) << run.out;
}

TEST_F(SheetImportTest, AHeaderOrAStartThatCannotBeUsedNamesTheFileAndTheSheet) {
  XlsxBook book;
  book.sheets = {{"Sheet1", R"(<row r="2"><c t="inlineStr"><is><t>Colour</t></is></c></row>)"}};
  const Outcome header = importBook(xlsx(book), bulk::InputKind::ZipWorkbook);
  EXPECT_EQ(header.status, bulk::kNothingDone);
  EXPECT_EQ(header.err.substr(0, 54), "tagwell import: \"book\", sheet \"Sheet1\": the header row") << header.err;
  EXPECT_TRUE(files().empty());
  // A part of the sheet's broken before its first row: nothing imported, the sheet named.
  Parts parts = xlsxParts(book);
  for (auto& [name, text] : parts) {
    if (name == "xl/sharedStrings.xml") text = "<sst><si>";
  }
  const Outcome strings = importBook(zipped(parts), bulk::InputKind::ZipWorkbook);
  EXPECT_EQ(strings.status, bulk::kNothingDone);
  EXPECT_EQ(strings.err,
            "tagwell import: \"book\", sheet \"Sheet1\": its part xl/sharedStrings.xml is broken at line 1 "
            "(no element found); nothing was imported\n");
  const Outcome notABook = importBook("PK\x03\x04 and then nothing", bulk::InputKind::ZipWorkbook);
  EXPECT_EQ(notABook.status, bulk::kNothingDone);
  EXPECT_EQ(notABook.err,
            "tagwell import: \"book\": it is not a ZIP archive that can be read (Not a zip archive); "
            "nothing was imported\n");
  // Named columns: the sheet has no header row, and its rows are as wide as the list.
  bulk::ImportOptions options;
  options.columns = "Name,Street,City";
  book.sheets = {{"Sheet1", R"(<row r="1"><c t="inlineStr"><is><t>Ada</t></is></c>)"
                            R"(<c t="inlineStr"><is><t>1 Elm St</t></is></c></row>)"}};
  const Outcome named = importBook(xlsx(book), bulk::InputKind::ZipWorkbook, options);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"ADA.TGW", labelFile({"Ada", "1 Elm St", "", "", ""})}}));
  EXPECT_EQ(named.out.find("short row"), std::string::npos) << named.out;
}

TEST(InputKindTest, EachKindIsToldByItsFirstBytesThenByItsName) {
  using bulk::InputKind;
  const struct {
    const char* path;
    std::string start;
    InputKind kind;
    const char* what;
  } cases[] = {
      {"list.csv", "Name,Street\r\n", InputKind::Csv, "CSV"},
      {"-", "BEGIN:VCARD\r\nVERSION:3.0\r\n", InputKind::VCard, "vCards"},
      {"cards.VCF", "", InputKind::VCard, "vCards"},
      {"book.xlsx", std::string("PK\x03\x04\x14\x00", 6), InputKind::ZipWorkbook, "a workbook"},
      {"book.csv", std::string("PK\x03\x04\x14\x00", 6), InputKind::ZipWorkbook, "a workbook"},
      {"-", std::string("PK\x05\x06", 4), InputKind::ZipWorkbook, "a workbook"},
      {"old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), InputKind::Xls, "an Excel 97-2003 workbook"},
      {"-", "\xEF\xBB\xBF\r\nbegin:vcalendar\r\n", InputKind::NotAddresses, "a calendar (iCalendar)"},
      {"meeting.ics", "", InputKind::NotAddresses, "a calendar (iCalendar)"},
      {"x.csv", "%PDF-1.7\n", InputKind::NotAddresses, "a PDF document"},
      {"-", "\x89PNG\r\n\x1A\n", InputKind::NotAddresses, "a PNG image"},
      {"-", "\xFF\xD8\xFF\xE0", InputKind::NotAddresses, "a JPEG image"},
      {"-", "GIF89a", InputKind::NotAddresses, "a GIF image"},
      {"-", "\x1F\x8B\x08", InputKind::NotAddresses, "a gzip archive"},
      {"-", "BZh91AY&SY", InputKind::NotAddresses, "a bzip2 archive"},
      {"-", "BZh,Name\n", InputKind::Csv, "CSV"},
      {"-",
       std::string("\xFD"
                   "7zXZ\0",
                   6),
       InputKind::NotAddresses, "an xz archive"},
      {"-", "7z\xBC\xAF\x27\x1C", InputKind::NotAddresses, "a 7z archive"},
      {"-", "Rar!\x1A\x07\x01", InputKind::NotAddresses, "a RAR archive"},
      {"-", "\x28\xB5\x2F\xFD", InputKind::NotAddresses, "a Zstandard archive"},
      {"-",
       std::string(257, 'n') + "ustar\0"
                               "00",
       InputKind::NotAddresses, "a tar archive"},
      {"cards.vcf", "%PDF-1.4", InputKind::NotAddresses, "a PDF document"},
  };
  for (const auto& c : cases) {
    const bulk::KindOfInput kind = bulk::kindOfInput(c.path, c.start);
    EXPECT_EQ(kind.kind, c.kind) << c.path << " " << c.what;
    EXPECT_EQ(kind.what, c.what) << c.path;
  }
}

TEST(InputKindTest, TheFormatsListedAreTheKindsAndLayoutsTheImportKnows) {
  const std::string list = bulk::formatsList();
  for (const char* named : {"CSV", "Google Contacts", "Outlook", "Thunderbird", "tagwell export", "vCard", "(.xlsx)",
                            "(.ods)", "(.xls)", "a PDF document", "a tar archive"}) {
    EXPECT_NE(list.find(named), std::string::npos) << named;
  }
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace bulk_testing
