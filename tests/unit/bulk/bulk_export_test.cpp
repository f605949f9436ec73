// Exporting label files as CSV, and the round trip: the export imported again gives back every
// label file byte for byte.

#include <algorithm>

#include "tests/unit/bulk/bulk_fixture.h"

namespace bulk_testing {
namespace {

const std::string kHeaderLine = "file,line1,line2,line3,line4,phone\r\n";

// Splits the CSV at each CRLF and sorts all rows but the header, so a comparison does not depend
// on the order in which the files were exported. The text must hold at least the header, because
// begin() + 1 needs an element, and its last row must end in CRLF for the loop to stop.
std::vector<std::string> sortedRows(const std::string& csv) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    rows.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  std::sort(rows.begin() + 1, rows.end());
  return rows;
}

TEST_F(BulkTest, ExportQuotesWhatNeedsItAndGivesAFourLineFileAnEmptyPhone) {
  // The literal is split after \x80 because the compiler would otherwise take the a as a further
  // hex digit. Byte 0x80 is expected back as the UTF-8 pair C3 87.
  writeFile("mine.TGW", labelFile({"Smith, John", "say \"hi\"", "\x80" "a", " lead", "555"}));
  writeFile("FOUR.TGW", "a\r\nb\r\nc\r\nd\r\n\x1a");
  const Outcome run = exportFiles({"mine", "FOUR.TGW"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // A comma or a quote puts the field in quotes, with inner quotes doubled; a leading blank alone
  // does not. The missing fifth line of FOUR shows as the empty field after the last comma.
  EXPECT_EQ(run.out, kHeaderLine + "mine,\"Smith, John\",\"say \"\"hi\"\"\",\xC3\x87" "a, lead,555\r\n" +
                         "FOUR,a,b,c,d,\r\n");
}

TEST_F(BulkTest, ExportWithoutNamesTakesEveryListedLabelFile) {
  writeFile("A.TGW", labelFile({"a", "", "", "", ""}));
  writeFile("\xC3\x87" "a.TGW", labelFile({"c", "", "", "", ""}));
  writeFile("other.txt", labelFile({"not a label", "", "", "", ""}));
  writeFile("TOOLONGNAME.TGW", labelFile({"not listed", "", "", "", ""}));
  std::filesystem::create_directory(directory_ + "/DIR.TGW");
  const Outcome run = exportFiles();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(sortedRows(run.out), (std::vector<std::string>{"file,line1,line2,line3,line4,phone", "A,a,,,,",
                                                            "\xC3\x87" "a,c,,,,"}));

  clearDirectory();
  EXPECT_EQ(exportFiles().out, kHeaderLine);
}

TEST_F(BulkTest, ExportLeavesOutWhatCannotBeReadAndSaysSo) {
  writeFile("GOOD.TGW", labelFile({"g", "", "", "", ""}));
  writeFile("SHORT.TGW", "one\r\ntwo\r\n\x1a");
  const Outcome run = exportFiles({"NOSUCH", "SHORT", "x.txt", "LPT1:X", "GOOD"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kHeaderLine + "GOOD,g,,,,\r\n");
  EXPECT_EQ(run.err,
            "tagwell export: \"x.txt\" is not a label file name (NAME.TGW, at most eight characters before the dot, "
            "in the current directory)\n"
            "tagwell export: \"LPT1:X\" is not a label file name (NAME.TGW, at most eight characters before the "
            "dot, in the current directory)\n"
            "tagwell export: NOSUCH.TGW: error 53 File not found: No such file or directory; left out\n"
            "tagwell export: SHORT.TGW: error 62 Input past end; left out\n");
}

// Label files as the program saves them, holding every byte a typed line can hold.
std::map<std::string, label::LabelRecord> roundTripLabels() {
  std::string everyByte;
  for (int b = 1; b < 256; ++b) {
    // Leaves out 10, 13 and 26, which belong to the line ends and the end mark of the file. The
    // 252 bytes that remain are cut into lines of 80, 80 and 92, within the 255 a line can hold.
    if (b != 10 && b != 13 && b != 26) everyByte += static_cast<char>(b);
  }
  std::map<std::string, label::LabelRecord> labels;
  labels["BYTES"] = {everyByte.substr(0, 80), everyByte.substr(80, 80), everyByte.substr(160), "", ","};
  labels["QUOTES"] = {"\"", "\"\"", "a,\"b\",c", "\"quoted\"", ""};
  labels["SPACES"] = {" ", "  lead", "trail  ", "", " , "};
  labels["EMPTY"] = {"", "", "", "", ""};
  // Lines of the longest length, each right before its line end.
  labels["LONG"] = {std::string(255, 'x'), std::string(255, '\xdb'), std::string(100, 'y'), std::string(255, ','),
                    std::string(255, '"')};
  labels["\x80" "a va"] = {"Ça", "", "", "", ""};
  labels["a b"] = {"name with a blank", "", "", "", ""};
  return labels;
}

TEST_F(BulkTest, ExportThenImportGivesBackEveryLabelFileByteForByte) {
  for (const auto& [name, label] : roundTripLabels()) {
    saveLabel(name, label);
  }
  const std::map<std::string, std::string> saved = files();
  ASSERT_EQ(saved.size(), roundTripLabels().size());

  const Outcome exported = exportFiles();
  ASSERT_EQ(exported.status, 0) << exported.err;
  clearDirectory();
  const Outcome imported = import(exported.out);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "7 labels written, 0 rows refused\n");
  EXPECT_EQ(files(), saved);
}

// A four-line file comes back as the five-line file the program saves for the same label.
TEST_F(BulkTest, FourLineFileComesBackAsTheSavedFormOfItsLabel) {
  writeFile("FOUR.TGW", "a\r\nb\r\nc\r\nd\r\n\x1a");
  const Outcome exported = exportFiles();
  clearDirectory();
  EXPECT_EQ(import(exported.out).status, 0);
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"FOUR.TGW", labelFile({"a", "b", "c", "d", ""})}}));
}

}  // namespace
}  // namespace bulk_testing
