// Importing CSV: a table of inputs, each against every file in the directory afterwards, the
// summary line, the refusals with their row numbers, and the exit status.

#include "tests/unit/bulk/bulk_fixture.h"

#include <cerrno>
#include <streambuf>

#include "bulk/text/input_file.h"
#include "bulk/vcard_import.h"

#include "tests/support/memory_disk.h"
#include "tests/support/needs.h"
#include "tests/support/non_regular_files.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;
using bulk::ImportOptions;
using bulk::Verbosity;

ImportOptions replacing() {
  ImportOptions options;
  options.replace = true;
  return options;
}
// The list names the CSV's columns from left to right, and "-" passes one over:
// "line1,-,phone,name" reads Ann,skip,555,ANN as line one Ann, phone 555 and file name ANN.
// Without header the first row is data, even when it looks like a header; with it, that row is
// skipped and its names are not used.
ImportOptions columns(const char* list, bool header = false) {
  ImportOptions options;
  options.columns = list;
  options.header = header;
  return options;
}
// Verbose adds a line to the output for each row written, with the name it got. Quiet leaves the
// output empty and also drops the notice of unused columns, while refusals still reach the error
// text.
ImportOptions speaking(Verbosity verbosity) {
  ImportOptions options;
  options.verbosity = verbosity;
  return options;
}

const std::string kHeader = "name,line1,line2,line3,line4,phone\n";
// For rows that give a name and the first line only.
const std::string kNameHeader = "name,line1\n";
const std::string kRefused = "tagwell import: row ";

// Used to reach the field limit exactly: 255 times a two-byte UTF-8 letter is 510 bytes of CSV but
// 255 bytes in the PC character set, which is still accepted.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const ImportCase kImportCases[] = {
    {"QuotingForms",
     kHeader + "q,\"Smith, John\",\"say \"\"hi\"\"\",\"\",  spaced  ,\"multi, \"\"x\"\"\"\n",
     {},
     {},
     {{"q.TGW", labelFile({"Smith, John", "say \"hi\"", "", "  spaced  ", "multi, \"x\""})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    {"ByteOrderMarkAndCrLf",
     "\xEF\xBB\xBFname,line1\r\nA,one\r\nB,two\r\n",
     {},
     {},
     {{"A.TGW", labelFile({"one", "", "", "", ""})}, {"B.TGW", labelFile({"two", "", "", "", ""})}},
     0,
     "2 labels written, 0 rows refused\n",
     ""},
    {"LfAndNoLastLineEndNamesFromLineOne",
     "line1,line2\nAnn Lee-Smith,1 Elm\nBob,2 Oak",
     {},
     {},
     {{"ANNLEESM.TGW", labelFile({"Ann Lee-Smith", "1 Elm", "", "", ""})}, {"BOB.TGW", labelFile({"Bob", "2 Oak", "", "", ""})}},
     0,
     "2 labels written, 0 rows refused\n",
     ""},
    {"OtherColumnNamesAndColumnsNotUsed",
     "Addressee,Street,City,ZIP,Tel,E-mail\nJo,1 Elm,Town,12345,555,jo@x\n",
     {},
     {},
     {{"JO.TGW", labelFile({"Jo", "1 Elm", "12345 Town", "", "555"})}},
     0,
     "1 label written, 0 rows refused\n",
     "tagwell import: columns not used: \"E-mail\"\n"},
    {"MissingAndExtraFields",
     "name,line1,line2,line3\nA,a\nB,b,c,d,,\nC,c,d,e,f\n",
     {},
     {},
     {{"A.TGW", labelFile({"a", "", "", "", ""})}, {"B.TGW", labelFile({"b", "c", "d", "", ""})}},
     1,
     "2 labels written, 1 row refused (1 with more fields than columns), 1 short row taken with its missing fields "
     "empty (row 2 has 2 of 4 fields)\n",
     kRefused + "4 refused: it has 5 fields, the columns are 4\n"},
    // Short rows are taken, and named in the summary: the first three, then how many more.
    {"ShortRowsNamedInTheSummary",
     "name,line1,line2,line3\nA,a\nB,b,c\nC,c,d,e\nD,d\nE,e\nF,f,g\n",
     {},
     {},
     {{"A.TGW", labelFile({"a", "", "", "", ""})},
      {"B.TGW", labelFile({"b", "c", "", "", ""})},
      {"C.TGW", labelFile({"c", "d", "e", "", ""})},
      {"D.TGW", labelFile({"d", "", "", "", ""})},
      {"E.TGW", labelFile({"e", "", "", "", ""})},
      {"F.TGW", labelFile({"f", "g", "", "", ""})}},
     0,
     "6 labels written, 0 rows refused, 5 short rows taken with their missing fields empty (row 2 has 2 of 4 fields, "
     "row 3 has 3 of 4 fields, row 5 has 2 of 4 fields, and 2 more)\n",
     ""},
    // A short last row without its line end is what is left of a file cut short: refused. A
    // whole last row without one, and a short one with one, are taken.
    {"ShortLastRowWithoutItsLineEndIsCut",
     "name,line1,line2\nA,a,b\nB,b",
     {},
     {},
     {{"A.TGW", labelFile({"a", "b", "", "", ""})}},
     1,
     "1 label written, 1 row refused (1 cut short at the end of the file)\n",
     kRefused + "3 refused: it is cut short: the file ends in it, without a line end, after 2 of 3 fields\n"},
    {"ShortLastRowWithItsLineEndIsTaken",
     "name,line1,line2\nA,a,b\nB,b\r\n",
     {},
     {},
     {{"A.TGW", labelFile({"a", "b", "", "", ""})}, {"B.TGW", labelFile({"b", "", "", "", ""})}},
     0,
     "2 labels written, 0 rows refused, 1 short row taken with its missing fields empty (row 3 has 2 of 3 fields)\n",
     ""},
    {"EmptyRowsCountInTheRowNumbers",
     "name,line1\n\nA,a\n,\r\n\"\",\"\"\nN,only a name\nE,\nB,\xE2\x98\x83\n",
     {},
     {},
     {{"A.TGW", labelFile({"a", "", "", "", ""})},
      {"N.TGW", labelFile({"only a name", "", "", "", ""})},
      {"E.TGW", labelFile({"", "", "", "", ""})}},
     1,
     "3 labels written, 1 row refused (1 with a character outside the PC character set), "
     "3 empty rows passed over\n",
     kRefused + "8 refused: line1 holds \"\xE2\x98\x83\" (U+2603), which the PC character set lacks and has no "
                "close form of\n"},
    {"TextInThePcCharacterSet",
     "line1,line2,phone\nJos\xC3\xA9,\xC3\x87" "a va \xC2\xBD,\x07\x1b\x7f\n",
     {},
     {},
     {{"JOSE.TGW", labelFile({"Jos\x82", "\x80" "a va \xAB", "", "", "\x07\x1b\x7f"})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    {"FieldLengthIsCountedInPcBytes",
     "name,line1,line2\nE," + repeated("\xC3\xA9", 255) + ",x\nL,ok," + std::string(256, 'a') + "\n",
     {},
     {},
     {{"E.TGW", labelFile({std::string(255, '\x82'), "x", "", "", ""})}},
     1,
     "1 label written, 1 row refused (1 with a field over 255 bytes)\n",
     kRefused + "3 refused: line2 is 256 bytes long; 255 is the most\n"},
    {"BytesALabelFileCannotHold",
     kHeader + "a,x\x1ay\nb,\"x\ny\"\nc,\"x\r\"\n" + std::string("d,x\0y\n", 6) + "e,,,,,\xE2\x98\x83\nf,ok,,,,\n",
     {},
     {},
     {{"f.TGW", labelFile({"ok", "", "", "", ""})}},
     1,
     "1 label written, 5 rows refused (1 with a character outside the PC character set, 2 with a line break in "
     "a field, 2 with the byte 26 or a NUL)\n",
     kRefused + "2 refused: line1 holds the byte 26, which ends a label file\n" + kRefused +
         "3 refused: line1 holds a line break\n" + kRefused + "4 refused: line1 holds a line break\n" + kRefused +
         "5 refused: line1 holds a NUL byte\n" + kRefused +
         "6 refused: phone holds \"\xE2\x98\x83\" (U+2603), which the PC character set lacks and has no close "
         "form of\n"},
    {"NamesOutsideTheDirectoryOrNotLabelFiles",
     kNameHeader +
         "a/b,1\n..,2\nLPT1:,3\nC:X,4\nABCDEFGHI,5\nx.txt,6\n../up,7\n\" lead\",9\n\"trail \",10\n\"a,b\",11\nok,8\n",
     {},
     {},
     {{"ok.TGW", labelFile({"8", "", "", "", ""})}},
     1,
     "1 label written, 10 rows refused (10 with a name that is no label file name)\n",
     [] {
       std::string err;
       const char* names[] = {"a/b", "..", "LPT1:", "C:X", "ABCDEFGHI", "x.txt", "../up", " lead", "trail ", "a,b"};
       for (int i = 0; i < 10; ++i) {
         err += kRefused + std::to_string(i + 2) + " refused: the name \"" + names[i] +
                "\" is no label file name the program can open (at most eight characters, no blank at either "
                "end, no dot first, no comma or quote, no drive, device or folder)\n";
       }
       return err;
     }()},
    {"TakenNamesGetNumberedVariants",
     kNameHeader + "SMITH,a\nSMITH,b\n,Smith\n,Johnathan Smith\n,Johnathan Smith\nSMITH.TGW,c\n",
     {},
     {{"SMITH.TGW", "old"}},
     {{"SMITH.TGW", "old"},
      {"SMITH2.TGW", labelFile({"a", "", "", "", ""})},
      {"SMITH3.TGW", labelFile({"b", "", "", "", ""})},
      {"SMITH4.TGW", labelFile({"Smith", "", "", "", ""})},
      {"JOHNATHA.TGW", labelFile({"Johnathan Smith", "", "", "", ""})},
      {"JOHNATH2.TGW", labelFile({"Johnathan Smith", "", "", "", ""})},
      {"SMITH5.TGW", labelFile({"c", "", "", "", ""})}},
     0,
     "6 labels written (5 under a numbered name), 0 rows refused\n",
     ""},
    // A numbered name is replaced as the name itself is, so that a run gives the same names
    // every time; a name given earlier in the run never is.
    {"ReplaceTakesTheNumberedNamesItGives",
     kNameHeader + "SMITH,a\nSMITH,b\nSMITH,c\n",
     replacing(),
     {{"SMITH.TGW", "old"}, {"SMITH2.TGW", "other"}},
     {{"SMITH.TGW", labelFile({"a", "", "", "", ""})},
      {"SMITH2.TGW", labelFile({"b", "", "", "", ""})},
      {"SMITH3.TGW", labelFile({"c", "", "", "", ""})}},
     0,
     "3 labels written (2 under a numbered name, 2 replacing a file), 0 rows refused\n",
     ""},
    {"ColumnsGivenInOrderWithoutHeader",
     "Ann,skip,555,ANN\nname,,,\n",
     columns("line1,-,phone,name"),
     {},
     {{"ANN.TGW", labelFile({"Ann", "", "", "", "555"})}, {"NAME.TGW", labelFile({"name", "", "", "", ""})}},
     0,
     "2 labels written, 0 rows refused\n",
     ""},
    {"ColumnsGivenWithAHeaderPassedOver",
     "Full name\nAnn\n",
     columns("line1", true),
     {},
     {{"ANN.TGW", labelFile({"Ann", "", "", "", ""})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    {"VerboseNamesEveryFile",
     kNameHeader + "A,a\nA,b\nB,\xE2\x98\x83\n",
     speaking(Verbosity::Verbose),
     {},
     {{"A.TGW", labelFile({"a", "", "", "", ""})}, {"A2.TGW", labelFile({"b", "", "", "", ""})}},
     1,
     "row 2: A.TGW\nrow 3: A2.TGW (A.TGW is taken)\n"
     "2 labels written (1 under a numbered name), 1 row refused (1 with a character outside the PC character set)\n",
     kRefused + "4 refused: line1 holds \"\xE2\x98\x83\" (U+2603), which the PC character set lacks and has no "
                "close form of\n"},
    {"QuietKeepsOnlyTheRefusals",
     "line1,fax\nA,1\n\"\x1a\",2\n",
     speaking(Verbosity::Quiet),
     {},
     {{"A.TGW", labelFile({"A", "", "", "", ""})}},
     1,
     "",
     kRefused + "3 refused: line1 holds the byte 26, which ends a label file\n"},
    // Nothing is written when the columns or the CSV itself cannot be read.
    {"EmptyInput", "", {}, {}, {}, 2, "",
     "tagwell import: labels.csv: there is no header row; name the columns in it, or give them with --columns; "
     "nothing was imported\n"},
    {"HeaderNamesNoLabelColumn", "fax,e-mail\nA,1\n", {}, {}, {}, 2, "",
     "tagwell import: labels.csv: the header row names no column of an address (a name, street, city, postcode, "
     "country or phone, as address books and spreadsheets name them, or line1 to line4); give them with "
     "--columns; nothing was imported\n"},
    // Of two columns for one part the first is used, and the other is named as not used.
    {"HeaderGivesAColumnTwice", "line1,Line 1\na,b\n", {}, {}, {{"A.TGW", labelFile({"a", "", "", "", ""})}}, 0,
     "1 label written, 0 rows refused\n", "tagwell import: columns not used: \"Line 1\"\n"},
    {"UnknownColumnInTheList", "a\n", columns("line1,fax"), {}, {}, 2, "",
     "tagwell import: labels.csv: --columns: \"fax\" is not a column (line1 to line4, phone, file, a part of an "
     "address as address books name it, or - for a column not used); nothing was imported\n"},
    // The rows are read as they come: a row that is no CSV stops the import there, after the
    // rows before it.
    {"QuoteInsideAnUnquotedField", "line1\nA\n5\" disk\nB\n", {}, {}, {{"A.TGW", labelFile({"A", "", "", "", ""})}}, 1,
     "1 label written, 0 rows refused; stopped at row 3\n",
     "tagwell import: row 3: a quote out of place, or a quoted field that is never closed; the import stops here\n"},
    {"OutsideTextIsShownWithoutItsControls",
     "name,line1,\x1b[2J\n\x1b]0;x\x07,a,\nB,\xC2\x9B,\n",
     {},
     {},
     {},
     1,
     "0 labels written, 2 rows refused (1 with a control character, 1 with a name that is no label file name)\n",
     "tagwell import: columns not used: \"\\x1b[2J\"\n" + kRefused +
         "2 refused: the name \"\\x1b]0;x\\x07\" is no label file name the program can open (at most eight "
         "characters, no blank at either end, no dot first, no comma or quote, no drive, device or folder)\n" +
         kRefused + "3 refused: line1 holds the control character U+009B\n"},
    {"QuotedFieldNeverClosed", "line1\n\"open,\nB\n", {}, {}, {}, 2, "0 labels written, 0 rows refused; stopped at row 2\n",
     "tagwell import: row 2: a quote out of place, or a quoted field that is never closed; the import stops here\n"},
};

// Each case both ways: the rows read as they are written, and (as the command does for a
// regular file) read and converted ahead on a thread of their own, with the labels' unnamed
// files made ahead too; the two must not differ in anything.
TEST_P(ImportTable, WritesTheFilesAndSaysWhatItDid) {
  const ImportCase& c = GetParam();
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read in step");
    clearDirectory();
    for (const auto& [name, bytes] : c.before) writeFile(name, bytes);
    ImportOptions options = c.options;
    options.readAhead = ahead;
    newFiles_ = ahead ? console::PosixDisk::NewFiles::MadeAhead : console::PosixDisk::NewFiles::MadeWhenAsked;
    const Outcome run = import(c.csv, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(files(), c.after);
  }
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Csv, ImportTable, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed save stops the import where it failed; what was written stays, nothing is half
// written and no temporary file is left. The disk is full at the second label's block.
// (With the rows read ahead, the rows read but not reached are left unwritten.)
TEST_F(BulkTest, FailedSaveStopsTheImport) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read in step");
    testing_support::MemoryDisk disk;
    disk.writeErr = ENOSPC;
    disk.writeErrAtBlock = 2;
    ImportOptions options = replacing();
    options.readAhead = ahead;
    std::istringstream in(kNameHeader + "A,a\nB,b\nC,c\n");
    std::ostringstream out, err;
    EXPECT_EQ(bulk::importCsv(in, "labels.csv", options, disk, out, err), 1);
    EXPECT_EQ(err.str(), "tagwell import: row 3: B.TGW not written: error 61 Disk full: No space left on device; the import stops here\n");
    EXPECT_EQ(out.str(), "1 label written, 0 rows refused; stopped at row 3\n");
    EXPECT_EQ(disk.order, std::vector<std::string>{"A.TGW"});
    EXPECT_EQ(disk.temporaries(), 0u);
  }
}

// With --replace, a folder, a FIFO, a socket or a device at a label's name is passed over as
// a taken name is: the label goes to the next numbered name, the summary says so, and the
// import goes on.
TEST_F(BulkTest, ReplacePassesOverWhatIsNotAFile) {
  bool deviceMade = false;
  for (const testing_support::NonRegular kind : testing_support::kEveryNonRegular) {
    SCOPED_TRACE(nameOf(kind));
    clearDirectory();
    const std::string there = directory_ + "/B.TGW";
    if (!testing_support::makeNonRegular(there, kind)) continue;
    deviceMade = deviceMade || kind == testing_support::NonRegular::NullDevice;
    ImportOptions options = replacing();
    options.verbosity = Verbosity::Verbose;
    const Outcome run = import(kNameHeader + "A,a\nB,b\nC,c\n", options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "row 2: A.TGW\nrow 3: B2.TGW (B.TGW is not a regular file)\nrow 4: C.TGW\n"
              "3 labels written (1 under a numbered name, 1 passing over what is not a regular file), "
              "0 rows refused\n");
    EXPECT_TRUE(testing_support::isStill(there, kind));
    const auto contents = [&](const std::string& name) {
      std::ifstream in(directory_ + "/" + name, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents("B2.TGW"), labelFile({"b", "", "", "", ""}));
    EXPECT_EQ(contents("C.TGW"), labelFile({"c", "", "", "", ""}));
  }
  if (!deviceMade) TAGWELL_NEEDS("cannot make a device node");
}

// Running the same import again with --replace gives the same files: a run's duplicate rows
// take the same numbered names each time, replacing what the run before wrote there.
TEST_F(BulkTest, ReplacingAgainGivesTheSameFiles) {
  const std::string csv = kNameHeader + "SMITH,a\nSMITH,b\nJONES,c\nSMITH,d\n";
  const Files first = {{"SMITH.TGW", labelFile({"a", "", "", "", ""})},
                       {"SMITH2.TGW", labelFile({"b", "", "", "", ""})},
                       {"JONES.TGW", labelFile({"c", "", "", "", ""})},
                       {"SMITH3.TGW", labelFile({"d", "", "", "", ""})}};
  EXPECT_EQ(import(csv, replacing()).out, "4 labels written (2 under a numbered name), 0 rows refused\n");
  EXPECT_EQ(files(), first);
  for (int again = 2; again <= 3; ++again) {
    SCOPED_TRACE("run " + std::to_string(again));
    const Outcome run = import(csv, replacing());
    EXPECT_EQ(run.out, "4 labels written (2 under a numbered name, 4 replacing a file), 0 rows refused\n");
    EXPECT_EQ(files(), first);
  }
}

// An input that fails while it is read (a file gone from under an NFS mount, a disk that
// fails): what it gave so far is the bytes of `csv`, then every read fails.
class FailingInput final : public std::streambuf {
 public:
  explicit FailingInput(std::string csv) : csv_(std::move(csv)) {
    setg(csv_.data(), csv_.data(), csv_.data() + csv_.size());
  }

 private:
  int underflow() override { throw bulk::ReadError("\"labels.csv\"", ESTALE); }
  std::string csv_;
};

// A read error stops the import where it came: the labels before it are written whole and the
// summary says where it stopped; one before the first row imports nothing.
TEST_F(BulkTest, ReadErrorStopsTheImport) {
  // Rows enough to be read in several pieces before the error comes.
  std::string csv = kNameHeader;
  for (int i = 0; i < 20000; ++i) csv += "N" + std::to_string(i) + ",line " + std::to_string(i) + "\n";
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read in step");
    clearDirectory();
    renew();
    ImportOptions options;
    options.readAhead = ahead;
    FailingInput input(csv);
    std::istream in(&input);
    std::ostringstream out, err;
    EXPECT_EQ(bulk::importCsv(in, "\"labels.csv\"", options, *disk_, out, err), 1);
    const std::size_t written = files().size();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 20000u);
    EXPECT_EQ(err.str(), "tagwell import: after row " + std::to_string(written + 1) +
                             ": \"labels.csv\" cannot be read: Stale file handle; the import stops here\n");
    EXPECT_EQ(out.str(), std::to_string(written) + " labels written, 0 rows refused; stopped at row " +
                             std::to_string(written + 2) + "\n");
  }
  // vCards the same, card by card.
  std::string cards;
  for (int i = 0; i < 20000; ++i) {
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:N" + std::to_string(i) + "\r\nEND:VCARD\r\n";
  }
  {
    clearDirectory();
    renew();
    FailingInput input(cards);
    std::istream in(&input);
    std::ostringstream out, err;
    ImportOptions options;
    options.keepEmpty = true;  // cards of a name alone
    EXPECT_EQ(bulk::importVCards(in, "\"labels.csv\"", options, *disk_, out, err), 1);
    const std::size_t written = files().size();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 20000u);
    EXPECT_EQ(err.str(), "tagwell import: after row " + std::to_string(written) +
                             ": \"labels.csv\" cannot be read: Stale file handle; the import stops here\n"
                             "tagwell import: " + std::to_string(written) +
                             " labels written without a postal address (--keep-empty): N0, N1, N2, and " +
                             std::to_string(written - 3) + " more\n");
  }
  clearDirectory();
  renew();
  FailingInput header("name,li");
  std::istream in(&header);
  std::ostringstream out, err;
  EXPECT_EQ(bulk::importCsv(in, "\"labels.csv\"", {}, *disk_, out, err), 2);
  EXPECT_EQ(err.str(), "tagwell import: \"labels.csv\" cannot be read: Stale file handle; nothing was imported\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(files(), Files{});
}

// A signal stops the import between two rows: the labels before it are written whole. The
// rows are many more than are ever read ahead, so that the stop comes while the reading waits
// for room.
TEST_F(BulkTest, SignalStopsTheImportBetweenTwoRows) {
  const std::string rest = repeated("Z,z\n", 2000);
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read in step");
    clearDirectory();
    int asked = 0;
    ImportOptions options;
    options.readAhead = ahead;
    newFiles_ = ahead ? console::PosixDisk::NewFiles::MadeAhead : console::PosixDisk::NewFiles::MadeWhenAsked;
    options.stopRequested = [&] { return ++asked == 3 ? 2 : 0; };
    const Outcome run = import(kNameHeader + "A,a\nB,b\nC,c\nD,d\n" + rest, options);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "tagwell import: stopped by a signal after row 3; the rows from there on are not imported\n");
    EXPECT_EQ(run.out, "2 labels written, 0 rows refused; stopped after row 3\n");
    EXPECT_EQ(files(), (Files{{"A.TGW", labelFile({"a", "", "", "", ""})}, {"B.TGW", labelFile({"b", "", "", "", ""})}}));
  }
}

// Many more rows than are read ahead at a time: each one written once, under its own name,
// with its own lines, and the refusals said in the order of the rows.
TEST_F(BulkTest, ReadAheadKeepsEveryRowInItsOrder) {
  std::string csv = kNameHeader;
  std::string refusals;
  Files expected;
  for (int i = 1; i <= 1500; ++i) {
    const std::string row = std::to_string(i);
    if (i % 100 == 0) {
      csv += "R" + row + ",x\xC2\x9By\n";
      refusals += kRefused + std::to_string(i + 1) + " refused: line1 holds the control character U+009B\n";
      continue;
    }
    csv += "R" + row + ",row " + row + "\n";
    expected["R" + row + ".TGW"] = labelFile({"row " + row, "", "", "", ""});
  }
  ImportOptions options;
  options.readAhead = true;
  newFiles_ = console::PosixDisk::NewFiles::MadeAhead;
  const Outcome run = import(csv, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "1485 labels written, 15 rows refused (15 with a control character)\n");
  EXPECT_EQ(run.err, refusals);
  EXPECT_EQ(files(), expected);
}

}  // namespace
}  // namespace bulk_testing
