// What an import writes and what it leaves out: letters the PC character set lacks in their
// closest form, a file of UTF-8 read twice read as it was first written (and a value that only
// looks so refused), contacts without a postal address left out and named, a file that gives
// no label with an address, and --unique.

#include "tests/unit/bulk/bulk_fixture.h"

#include "bulk/text/text_decoding.h"
#include "bulk/vcard_import.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;
using bulk::ImportOptions;

ImportOptions encoded(const char* name) {
  ImportOptions options;
  options.encoding = name;
  return options;
}
ImportOptions keepingEmpty() {
  ImportOptions options;
  options.keepEmpty = true;
  return options;
}
ImportOptions unique() {
  ImportOptions options;
  options.unique = true;
  return options;
}
ImportOptions uniqueAndVerbose() {
  ImportOptions options = unique();
  options.verbosity = bulk::Verbosity::Verbose;
  return options;
}
ImportOptions columns(const char* list) {
  ImportOptions options;
  options.columns = list;
  return options;
}

// "Jürgen Müller", "Köln", "Anna Łódź" and "O’Neil St" as a program writes them that read UTF-8
// as Windows-1252 (Ł's second byte, which Windows-1252 leaves undefined, as ISO-8859-1 reads it)
// and wrote it out as UTF-8 again; and the mark of UTF-8 read twice over as well.
const std::string kJuergen = "J\xC3\x83\xC2\xBCrgen M\xC3\x83\xC2\xBCller";
const std::string kKoeln = "K\xC3\x83\xC2\xB6ln";
const std::string kAnna = "Anna \xC3\x85\xC2\x81\xC3\x83\xC2\xB3" "d\xC3\x85\xC2\xBA";
const std::string kONeil = "O\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2Neil St";
const std::string kMarkReadTwice = "\xC3\xAF\xC2\xBB\xC2\xBF";

// A file of contacts: the first has an address, the others have a phone, a country, no name,
// a name alone.
const std::string kSomeWithoutAddress =
    "Name,Street,City,Country,Phone\nAnn,1 Elm,Oslo,,1\nBo,,,,2\nCy,,,Norway,3\n,,,,4\nDi,,,,\nEd,,,,\n";

const ImportCase kCases[] = {
    // A file of UTF-8 read twice, marked or not, is read as it was first written, and said so.
    {"ReadTwiceFileReadAsFirstWritten",
     "\xEF\xBB\xBFName,Street,City\n" + kJuergen + ",Hauptstr. 1," + kKoeln + "\n" + kAnna + "," + kONeil + ",Oslo\n",
     {},
     {},
     {{"JURGENMU.TGW", labelFile({"J\x81rgen M\x81ller", "Hauptstr. 1", "K\x94ln", "", ""})},
      {"ANNALODZ.TGW", labelFile({"Anna L\xA2" "dz", "O'Neil St", "Oslo", "", ""})}},
     0,
     "2 labels written, 0 rows refused, 1 label has letters written in their closest form; " +
         std::string(bulk::kReadTwiceNote) + "\n",
     ""},
    {"ItsMarkReadTwiceToo",
     kMarkReadTwice + "Name,City\n" + kJuergen + "," + kKoeln + "\n",
     {},
     {},
     {{"JURGENMU.TGW", labelFile({"J\x81rgen M\x81ller", "K\x94ln", "", "", ""})}},
     0,
     "1 label written, 0 rows refused; " + std::string(bulk::kReadTwiceNote) + "\n",
     ""},
    // In a file that is not read twice as a whole, a value that reads so is neither turned
    // into what it may have been nor written in closest forms ("JA¼rgen"): refused, saying both.
    {"ReadTwiceValueInAFileThatIsNot",
     "Name,City\n" + kJuergen + ",Bonn\nZ\xC3\xBCri,Z\xC3\xBCrich\n",
     {},
     {},
     {{"ZURI.TGW", labelFile({"Z\x81ri", "Z\x81rich", "", "", ""})}},
     1,
     "1 label written, 1 row refused (1 with UTF-8 read twice)\n",
     "tagwell import: row 2 refused: line1 \"" + kJuergen + "\" reads as UTF-8 read twice (\"Jürgen Müller\"), though "
     "the file as a whole does not; correct it, or name the file's encoding with --encoding to take it as it is\n"},
    // The encoding named, the file is taken as it is.
    {"EncodingNamedTakesItAsItIs",
     "Name,City\n" + kJuergen + ",Bonn\n",
     encoded("UTF-8"),
     {},
     {{"JA14RGEN.TGW", labelFile({"JA\xACrgen MA\xACller", "Bonn", "", "", ""})}},
     0,
     "1 label written, 0 rows refused, 1 label has letters written in their closest form\n",
     ""},
    // The program's own export is its own UTF-8 of the PC character set, whose "Ä¥" are the bytes
    // of "ĥ" read twice: taken as they are, so that a label comes back from its export whole.
    {"OwnExportIsNotReadTwice",
     "file,line1,line2,line3,line4,phone\r\nIN,\xC3\x84\xC2\xA5 Lee,1 Elm St,Oslo,,\r\n",
     {},
     {},
     {{"IN.TGW", labelFile({"\x8E\x9D Lee", "1 Elm St", "Oslo", "", ""})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    // A capital letter and the sign after it can be the bytes of another letter ("É’" those of
    // "ɒ"): not taken for UTF-8 read twice.
    {"CapitalAndSignAreNotReadTwice",
     "Name,City\nCAF\xC3\x89\xE2\x80\x99S,Paris\n",
     {},
     {},
     {{"CAFES.TGW", labelFile({"CAF\x90'S", "Paris", "", "", ""})}},
     0,
     "1 label written, 0 rows refused, 1 label has letters written in their closest form\n",
     ""},

    // A contact without a street, post office box or locality makes no label; the summary
    // counts them and names the first few. Those written carry an address: the status is 0.
    {"ContactsWithoutAPostalAddressAreLeftOut",
     kSomeWithoutAddress,
     {},
     {},
     {{"ANN.TGW", labelFile({"Ann", "1 Elm", "Oslo", "", "1"})}},
     0,
     "1 label written, 0 rows refused, 5 contacts without a postal address left out (Bo, Cy, row 5, and 2 more)\n",
     ""},
    {"KeepEmptyWritesThemAndSaysSo",
     kSomeWithoutAddress,
     keepingEmpty(),
     {},
     {{"ANN.TGW", labelFile({"Ann", "1 Elm", "Oslo", "", "1"})},
      {"BO.TGW", labelFile({"Bo", "", "", "", "2"})},
      {"CY.TGW", labelFile({"Cy", "NORWAY", "", "", "3"})},
      {"LABEL.TGW", labelFile({"", "", "", "", "4"})},
      {"DI.TGW", labelFile({"Di", "", "", "", ""})},
      {"ED.TGW", labelFile({"Ed", "", "", "", ""})}},
     1,
     "6 labels written, 0 rows refused, 5 labels without a postal address written by --keep-empty (Bo, Cy, row 5, "
     "and 2 more)\n",
     "tagwell import: 5 labels written without a postal address (--keep-empty): Bo, Cy, row 5, and 2 more\n"},
    // A file none of whose rows gives a postal address: its columns named, and the options that
    // would use them.
    {"NoRowGivesAPostalAddress",
     "Name,E-mail,Phone\nAnn,a@example.com,1\nBo,b@example.com,2\n",
     {},
     {},
     {},
     1,
     "0 labels written, 0 rows refused, 2 contacts without a postal address left out (Ann, Bo)\n",
     "tagwell import: columns not used: \"E-mail\"\n"
     "tagwell import: no contact of labels.csv has a postal address; its columns are \"Name\", \"E-mail\", \"Phone\": "
     "name the address's among them with --columns (and --header), or make the lines of them with --line1 to --line4 "
     "(such as --line2 '{Street}'); --keep-empty writes the labels without one\n"},
    {"HeaderWithoutRows", "Name,City\r\n", {}, {}, {}, 1, "0 labels written, 0 rows refused\n",
     "tagwell import: labels.csv has no rows after its header row; nothing was imported\n"},
    {"HeaderWithEmptyRowsOnly", "Name,City\r\n,\r\n\r\n", {}, {}, {}, 1,
     "0 labels written, 0 rows refused, 2 empty rows passed over\n",
     "tagwell import: labels.csv has no rows after its header row but empty ones; nothing was imported\n"},
    {"NoRowsWithTheColumnsNamed", "", columns("name,line1"), {}, {}, 1, "0 labels written, 0 rows refused\n",
     "tagwell import: labels.csv has no rows; nothing was imported\n"},

    // --unique: one label for contacts whose addressee and address fold alike (case, accents,
    // punctuation, runs of blanks; a letter as its closest form); the blanks between numbers
    // still tell them apart, and so does another addressee.
    {"UniqueWritesOneLabelForContactsThatFoldAlike",
     "Name,Street,City,Phone\nAnn Lee,1 Elm St.,Oslo,1\nann  lee,1 ELM ST,oslo,2\nAnn Lee,\"1, Elm St\",Oslo,3\n"
     "Ann Lee,12 3 Elm St,Oslo,4\nAnn Lee,1 23 Elm St,Oslo,5\nBo Lee,1 Elm St.,Oslo,6\n"
     "Anna \xC5\x81\xC3\xB3" "d\xC5\xBA,1 Elm,Oslo,7\nANNA LODZ,1 elm,OSLO,8\n",
     unique(),
     {},
     {{"ANNLEE.TGW", labelFile({"Ann Lee", "1 Elm St.", "Oslo", "", "1"})},
      {"ANNLEE2.TGW", labelFile({"Ann Lee", "12 3 Elm St", "Oslo", "", "4"})},
      {"ANNLEE3.TGW", labelFile({"Ann Lee", "1 23 Elm St", "Oslo", "", "5"})},
      {"BOLEE.TGW", labelFile({"Bo Lee", "1 Elm St.", "Oslo", "", "6"})},
      {"ANNALODZ.TGW", labelFile({"Anna L\xA2" "dz", "1 Elm", "Oslo", "", "7"})}},
     0,
     "5 labels written (2 under a numbered name), 0 rows refused, 1 label has letters written in their closest form, "
     "3 contacts left out by --unique as the same as one before (ann  lee, Ann Lee, ANNA LODZ)\n",
     ""},
    // Each row shown, those left out too, and why.
    {"VerboseNamesWhatIsLeftOut",
     "Name,City\nAnn,Oslo\nBo,\nann,OSLO\n",
     uniqueAndVerbose(),
     {},
     {{"ANN.TGW", labelFile({"Ann", "Oslo", "", "", ""})}},
     0,
     "row 2: ANN.TGW\nrow 3: left out, as it has no postal address\nrow 4: left out, as its label is the same as one "
     "before\n1 label written, 0 rows refused, 1 contact without a postal address left out (Bo), 1 contact left out "
     "by --unique as the same as one before (ann)\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Policy, ImportTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A template fills a line of the address: a row whose templates give no line after the
// addressee's, and whose address is empty, is left out.
TEST_F(BulkTest, ALineFromATemplateIsAnAddress) {
  ImportOptions options;
  options.lineTemplates[1] = "{Mail Stop}";
  const Outcome run = import("Name,Mail Stop,Phone\nAnn,B-12,1\nBo,,2\n", options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 label written, 0 rows refused, 1 contact without a postal address left out (Bo)\n");
  EXPECT_EQ(files(), (Files{{"ANN.TGW", labelFile({"Ann", "B-12", "", "", "1"})}}));
}

TEST_F(BulkTest, CardsWithoutAnAddressGiveNoLabel) {
  std::istringstream in("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL:1\r\nEND:VCARD\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(bulk::importVCards(in, "ann.vcf", {}, *disk_, out, err), 1);
  EXPECT_EQ(out.str(), "0 labels written, 0 rows refused, 1 contact without a postal address left out (Ann Lee)\n");
  EXPECT_EQ(err.str(), "tagwell import: no contact of ann.vcf has a postal address; --keep-empty writes the labels "
                       "without one\n");
  EXPECT_EQ(files(), Files{});
}

// An input that cannot be read again, as a pipe: the decoder sees its first piece only.
class PipeInput final : public std::streambuf {
 public:
  explicit PipeInput(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};

// Of a pipe the first piece decides; a later letter that is not UTF-8 read twice stops the
// import there, the rows before it written, and how to read the file named.
TEST_F(BulkTest, APipeReadTwiceThatLaterIsNotStopsWhereItIsNot) {
  std::string csv = "Name,City\n";
  int rows = 0;
  for (; csv.size() < 100'000; ++rows) csv += "N" + std::to_string(rows) + "," + kKoeln + "\n";
  csv += "Z,Z\xC3\xBCrich\nY,Bonn\n";
  PipeInput pipe(csv);
  std::istream in(&pipe);
  std::ostringstream out, err;
  EXPECT_EQ(bulk::importCsv(in, "standard input", {}, *disk_, out, err), 1);
  EXPECT_EQ(files().size(), static_cast<std::size_t>(rows));
  EXPECT_EQ(files()["N7.TGW"], labelFile({"N7", "K\x94ln", "", "", ""}));
  EXPECT_EQ(err.str(), "tagwell import: after row " + std::to_string(rows + 1) + ": the text at offset " +
                           std::to_string(csv.find("Z\xC3\xBC") + 1) +
                           " is not UTF-8 read twice, as the start of the file is; name the file's encoding with "
                           "--encoding UTF-8 to take it as written; the import stops here\n");
}

// The same text read twice or as it is, each way a value can be told: only what reads as UTF-8
// read twice, as a whole, is taken back.
TEST(ReadTwiceTest, ATextIsTakenBackOnlyWhereAllOfItReadsSo) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {kJuergen, "Jürgen Müller"},
      {kONeil, "O’Neil St"},
      {"plain ASCII", std::nullopt},
      {"J\xC3\xBCrgen", std::nullopt},                 // UTF-8 as it is
      {kJuergen + " Z\xC3\xBCrich", std::nullopt},    // and a letter that is not read twice
      {"\xC3\x83 x", std::nullopt},                    // the first byte of a letter alone
      {"\xC3\x83\xC2\xBC\xC2\xBC", std::nullopt},      // a byte after a whole letter
      {"CAF\xC3\x89\xE2\x80\x99S", std::nullopt},      // a capital and a sign
      {"\xC3\xA0\xC2\x80", std::nullopt},              // an overlong form
      {"J\xFCrgen", std::nullopt},                     // not UTF-8 at all
  };
  for (const auto& [text, before] : cases) EXPECT_EQ(bulk::beforeReadTwice(text), before) << text;
}

}  // namespace
}  // namespace bulk_testing
