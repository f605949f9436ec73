// 100,000 rows of a 20-column sheet imported from an .xlsx workbook by the program itself
// (`tagwell import book.xlsx`, the build with the shared system libraries), beside a bare C
// loop that creates the same number of label files of 128 bytes (peer_create), in the same
// run, on the same disk, each in a fresh directory, taking turns. The workbook is as Excel
// writes one: every text a shared string, the ZIP codes numbers formatted 00000, dates and
// amounts numbers with their formats, the parts deflated. Prints each side's median wall
// time, their ratio, and the program's peak memory at 20,000 rows and at 100,000.

#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/import_runs.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100'000;
constexpr int kSmallRows = 20'000;

const char* const kHeader[] = {"First Name", "Last Name", "Company", "Street",  "Street 2", "City",     "State",
                               "Zip",        "Country",   "Phone",   "Mobile",  "E-mail",   "Birthday", "Customer",
                               "Notes",      "Category",  "Created", "Balance", "Segment",  "Status"};
constexpr int kColumns = sizeof kHeader / sizeof kHeader[0];
static_assert(kColumns == 20);

std::string columnName(int column) { return std::string(1, static_cast<char>('A' + column)); }

// The shared strings: the texts that every row repeats once, by their first use, as Excel
// shares them; the others as they come, one string each.
struct Strings {
  std::vector<std::string> list;
  std::vector<std::pair<std::string, std::size_t>> lastUsed;  // a few texts that repeat, by column
  std::size_t add(const std::string& text) {
    for (const auto& [known, index] : lastUsed) {
      if (known == text) return index;
    }
    list.push_back(text);
    return list.size() - 1;
  }
};

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
  return out;
}

struct Book {
  std::string sheet, strings;
};

Book workbook(int rows) {
  Strings strings;
  // The texts every row repeats are shared once, as Excel shares them.
  for (const char* repeated : {"Springfield", "IL", "United States", "Canada", "Acme Trading Ltd", "Retail",
                               "Wholesale", "active", "closed", "Met at the spring fair, call back in May"}) {
    strings.lastUsed.emplace_back(repeated, strings.add(repeated));
  }
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:T" +
      std::to_string(rows + 1) + "\"/><sheetData>";
  const auto text = [&](int column, int row, const std::string& value) {
    if (value.empty()) return;
    sheet += "<c r=\"" + columnName(column) + std::to_string(row) + "\" t=\"s\"><v>" +
             std::to_string(strings.add(value)) + "</v></c>";
  };
  const auto number = [&](int column, int row, const std::string& value, int style) {
    sheet += "<c r=\"" + columnName(column) + std::to_string(row) + "\"" +
             (style ? " s=\"" + std::to_string(style) + "\"" : std::string()) + "><v>" + value + "</v></c>";
  };
  sheet += "<row r=\"1\" spans=\"1:20\">";
  for (int c = 0; c < kColumns; ++c) text(c, 1, kHeader[c]);
  sheet += "</row>";
  for (int r = 0; r < rows; ++r) {
    const int row = r + 2;
    sheet += "<row r=\"" + std::to_string(row) + "\" spans=\"1:20\">";
    text(0, row, bench::syllables(r, 2));
    text(1, row, bench::syllables(r / 400, 3));
    text(2, row, r % 3 == 0 ? "Acme Trading Ltd" : "");
    text(3, row, std::to_string(r % 997 + 1) + " Main Street");
    text(4, row, r % 5 == 0 ? "Apt " + std::to_string(r % 40 + 1) : "");
    text(5, row, "Springfield");
    text(6, row, "IL");
    number(7, row, std::to_string(r % 3000 + 1000), 1);  // formatted 00000: 01000 ...
    text(8, row, r % 10 == 0 ? "Canada" : "United States");
    text(9, row, "(217) 555-" + std::to_string(2000 + r % 8000));
    text(10, row, r % 2 ? "(217) 555-" + std::to_string(1000 + r % 9000) : "");
    text(11, row, "person" + std::to_string(r) + "@example.com");
    number(12, row, std::to_string(20000 + r % 20000), 2);
    number(13, row, std::to_string(100000 + r), 0);
    text(14, row, "Met at the spring fair, call back in May");
    text(15, row, r % 2 ? "Retail" : "Wholesale");
    number(16, row, std::to_string(44000 + r % 900) + ".5", 2);
    number(17, row, std::to_string(r % 5000) + "." + std::to_string(r % 100), 3);
    number(18, row, std::to_string(r % 50), 0);
    text(19, row, r % 7 ? "active" : "closed");
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string shared =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<sst "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
      std::to_string(strings.list.size()) + "\">";
  for (const std::string& s : strings.list) shared += "<si><t>" + escaped(s) + "</t></si>";
  return {std::move(sheet), shared + "</sst>"};
}

void writeXlsx(const fs::path& path, int rows) {
  const Book book = workbook(rows);
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                              rel.substr(0, rel.size() - 1) +
                              "\"><sheets><sheet name=\"Customers\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rel +
           "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"" +
           rel +
           "sharedStrings\" Target=\"sharedStrings.xml\"/>"
           "<Relationship Id=\"rId3\" Type=\"" +
           rel + "styles\" Target=\"styles.xml\"/></Relationships>"},
      {"xl/styles.xml",
       "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>"
       "<numFmt numFmtId=\"164\" formatCode=\"00000\"/></numFmts><cellXfs><xf numFmtId=\"0\"/>"
       "<xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"4\"/></cellXfs></styleSheet>"},
      {"xl/worksheets/sheet1.xml", book.sheet},
      {"xl/sharedStrings.xml", book.strings},
  };
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) std::exit(1);
  for (const auto& [name, text] : parts) {
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, text.data(), text.size(), 0), 0);
  }
  if (zip_close(archive) != 0) std::exit(1);
}

}  // namespace

int main() {
  const testing_support::TemporaryFolder work("tagwell-bench-sheet");
  const fs::path large = work.path() / "customers.xlsx";
  const fs::path small = work.path() / "customers-small.xlsx";
  // Made in a process of their own: the peak memory of a child counts the pages it shares with
  // this process until it starts the program, and the workbooks' text would be counted in it.
  const pid_t maker = ::fork();
  if (maker == 0) {
    writeXlsx(large, kRows);
    writeXlsx(small, kSmallRows);
    ::_exit(0);
  }
  int made = 0;
  if (::waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) return 1;

  return bench::importBesidePeer(
      TAGWELL_BINARY, PEER_CREATE, work.path(), large, kRows, small, kSmallRows,
      "import of " + std::to_string(kRows) + " rows of " + std::to_string(kColumns) + " columns from an .xlsx");
}
