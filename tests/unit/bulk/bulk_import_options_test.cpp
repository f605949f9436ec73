// Import's options and the inputs they are for: encodings and delimiters, transliteration,
// templates, the dry run, the formula guard of export and its round trip, files written by
// older exports, and inputs too large for any address list.

#include <streambuf>

#include "tests/unit/bulk/bulk_fixture.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;
using bulk::ImportOptions;

std::string utf16(const std::string& ascii, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : ascii) {
    if (little) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

ImportOptions encoded(const char* name) {
  ImportOptions options;
  options.encoding = name;
  return options;
}
ImportOptions delimited(char c) {
  ImportOptions options;
  options.delimiter = c;
  return options;
}
ImportOptions strict() {
  ImportOptions options;
  options.transliterate = false;
  return options;
}

const std::string kOne = "1 label written, 0 rows refused\n";

const ImportCase kCases[] = {
    // Encodings: the byte-order marks, the fallback, the name given.
    {"Utf16LittleEndianTabs", utf16("Name\tCity\r\nAnn\tOslo\r\n", true), {}, {},
     {{"ANN.TGW", labelFile({"Ann", "Oslo", "", "", ""})}}, 0, kOne, ""},
    {"Utf16BigEndian", utf16("Name,City\nBo,Rome\n", false), {}, {}, {{"BO.TGW", labelFile({"Bo", "Rome", "", "", ""})}}, 0,
     kOne, ""},
    {"Windows1252Found", "Name,City\nZ\xFCrich,K\xF6ln \x80\n", {}, {},
     {{"ZURICH.TGW", labelFile({"Z\x81rich", "K\x94ln EUR", "", "", ""})}}, 0,
     "1 label written, 0 rows refused, 1 label has letters written in their closest form; read as Windows-1252, as "
     "it is not UTF-8\n",
     ""},
    {"EncodingGiven", "Name,City\nJ\xF6rg,K\xF6ln\n", encoded("ISO-8859-1"), {},
     {{"JORG.TGW", labelFile({"J\x94rg", "K\x94ln", "", "", ""})}}, 0, kOne, ""},
    {"EncodingNotKnown", "Name\nA\n", encoded("NO-SUCH-CODE"), {}, {}, 2, "",
     "tagwell import: labels.csv: the encoding \"NO-SUCH-CODE\" is not known (see 'iconv --list' for the names); "
     "nothing was imported\n"},
    {"NeitherUtf8NorWindows1252", "Name\n\xFF\x81\n", {}, {}, {}, 2, "",
     "tagwell import: labels.csv: it is not UTF-8, nor Windows-1252; name the file's encoding with --encoding; "
     "nothing was imported\n"},
    {"EveryByteOrderMarkAtTheStart", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFName;Stadt\r\nAnn;Bonn\r\n", {}, {},
     {{"ANN.TGW", labelFile({"Ann", "Bonn", "", "", ""})}}, 0, kOne, ""},
    {"DelimiterGiven", "Name|Street\nAnn|1 Elm, x\n", delimited('|'), {},
     {{"ANN.TGW", labelFile({"Ann", "1 Elm, x", "", "", ""})}}, 0, kOne, ""},
    {"DelimiterFoundFromTheHeader", "Name;Street;City\nAnn;1 Elm, x;Oslo\n", {}, {},
     {{"ANN.TGW", labelFile({"Ann", "1 Elm, x", "Oslo", "", ""})}}, 0, kOne, ""},
    // A TAB goes to the next multiple of 8, as the line editor types it; other control
    // characters refuse the row.
    {"TabsBecomeBlanks", "Name,Street\n\"a\tb\",\"12\tx\"\nc,\"d\x1b[1m\"\n", {}, {},
     {{"AB.TGW", labelFile({"a       b", "12      x", "", "", ""})}}, 1,
     "1 label written, 1 row refused (1 with a control character)\n",
     "tagwell import: row 3 refused: line2 holds the control character U+001B\n"},
    // Characters the PC set lacks: by default their closest forms, counted; with --strict the
    // row is refused, naming the character, the row and the option.
    {"CharacterTheSetLacksWithStrict", "Name,Street\nAnna \xC5\x81\xC3\xB3" "d\xC5\xBA,\xE2\x80\x99Sq\n", strict(),
     {}, {}, 1, "0 labels written, 1 row refused (1 with a character outside the PC character set)\n",
     "tagwell import: row 2 refused: line1 holds \"\xC5\x81\" (U+0141), which the PC character set lacks; "
     "without --strict its closest form is written\n"},
    {"Transliterated", "Name,Street,Phone\nAnna \xC5\x81\xC3\xB3" "d\xC5\xBA,\xE2\x80\x99Sq \xE2\x82\xAC" "5,1\nBo,x,2\n",
     {}, {},
     {{"ANNALODZ.TGW", labelFile({"Anna L\xA2" "dz", "'Sq EUR5", "", "", "1"})}, {"BO.TGW", labelFile({"Bo", "x", "", "", "2"})}},
     0, "2 labels written, 0 rows refused, 1 label has letters written in their closest form\n", ""},
    {"NoCloseForm", "Name,City\n\xE4\xB8\xAD,Oslo\n", {}, {}, {}, 1,
     "0 labels written, 1 row refused (1 with a character outside the PC character set)\n",
     "tagwell import: row 2 refused: line1 holds \"\xE4\xB8\xAD\" (U+4E2D), which the PC character set lacks and has "
     "no close form of\n"},
    // A line over 255 bytes once the address is put together.
    {"JoinedLineTooLong", "Name,City,Zip\nA," + std::string(250, 'c') + ",12345\n", {}, {}, {}, 1,
     "0 labels written, 1 row refused (1 with a field over 255 bytes)\n",
     "tagwell import: row 2 refused: line2 is 256 bytes long; 255 is the most\n"},
    // Files written by the export of before: "name" beside "line1" is the file name.
    {"OlderExport", "name,line1,line2,line3,line4,phone\r\nmine,Smith,1 Elm,Town,,555\r\n", {}, {},
     {{"mine.TGW", labelFile({"Smith", "1 Elm", "Town", "", "555"})}}, 0, kOne, ""},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ImportTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

const std::string kThunderbird =
    "First Name,Last Name,Display Name,Home Address,Home City,Home State,Home ZipCode,Home Country,Work Phone\r\n"
    "Bruce,Wayne,Bruce Wayne,1007 Mountain Drive,Gotham,NJ,07001,USA,555-0102\r\n";

TEST_F(BulkTest, TemplatesStandInsteadOfTheLinesBuilt) {
  ImportOptions options;
  options.address.homeCountry = "US";
  options.lineTemplates[2] = "{Home City} {Home State}  {home zipcode}";
  options.lineTemplates[3] = "{Last Name}, {First Name}";
  options.phoneTemplate = "tel. {Work Phone}";
  const Outcome run = import(kThunderbird, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files(), (Files{{"BRUCEWAY.TGW", labelFile({"Bruce Wayne", "1007 Mountain Drive", "Gotham NJ  07001",
                                                         "Wayne, Bruce", "tel. 555-0102"})}}));
}

// A template takes its own line's place: the lines built for the others stay where they were.
TEST_F(BulkTest, ATemplateForTheFirstLineLeavesTheOtherLinesInPlace) {
  ImportOptions options;
  options.address.homeCountry = "DE";
  options.lineTemplates[0] = "To: {Display Name}";
  const Outcome run = import(kThunderbird, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files(), (Files{{"TOBRUCEW.TGW", labelFile({"To: Bruce Wayne", "1007 Mountain Drive", "Gotham, NJ 07001",
                                                         "UNITED STATES", "555-0102"})}}));
}

TEST_F(BulkTest, ATemplateThatCannotBeFilledStopsTheImportBeforeAnythingIsWritten) {
  const std::pair<std::string, std::string> cases[] = {
      {"{Home Town}",
       "tagwell import: --line2 \"{Home Town}\": the column \"Home Town\" is not in the file (its columns: \"First "
       "Name\", \"Last Name\", \"Display Name\", \"Home Address\", \"Home City\", \"Home State\", \"Home ZipCode\", "
       "\"Home Country\", \"Work Phone\"); nothing was imported\n"},
      {"{Home City", "tagwell import: --line2 \"{Home City\": a \"{\" that is never closed; nothing was imported\n"},
      {"x}", "tagwell import: --line2 \"x}\": a \"}\" with no \"{\" before it; nothing was imported\n"},
      {"{ - }", "tagwell import: --line2 \"{ - }\": an empty column name \"{}\"; nothing was imported\n"},
  };
  for (const auto& [text, message] : cases) {
    ImportOptions options;
    options.lineTemplates[1] = text;
    const Outcome run = import(kThunderbird, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(files(), Files{});
  }
}

TEST_F(BulkTest, DryRunShowsWhatWouldBeWrittenAndWritesNothing) {
  writeFile("BRUCEWAY.TGW", "old");
  ImportOptions options;
  options.dryRun = true;
  options.address.homeCountry = "GB";
  options.lineTemplates[3] = "{Work Phone}";
  const Outcome run = import(kThunderbird + ",,Robin,,,,,,\r\n", options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "the label's lines come from:\n"
            "  line 4: the template \"{Work Phone}\"\n"
            "  addressee: \"First Name\", \"Last Name\", \"Display Name\"\n"
            "  street: \"Home Address\"\n"
            "  locality: \"Home City\", \"Home State\", \"Home ZipCode\"\n"
            "  country: \"Home Country\"\n"
            "  phone: \"Work Phone\"\n"
            "row 2: BRUCEWA2.TGW (BRUCEWAY.TGW is taken)\n"
            "  Bruce Wayne\n"
            "  1007 Mountain Drive\n"
            "  Gotham, NJ 07001\n"
            "  555-0102\n"
            "  phone: 555-0102\n"
            "row 3: left out, as it has no postal address\n"
            "1 label would be written (1 under a numbered name), 0 rows refused, 1 contact without a postal address "
            "left out (Robin)\n");
  EXPECT_EQ(files(), (Files{{"BRUCEWAY.TGW", "old"}}));
}

// The labels of a spreadsheet's formulas and of fields that start like one.
const std::vector<std::pair<std::string, label::LabelRecord>> kFormulaLabels = {
    {"F1", {"=HYPERLINK(\"http://x\",\"y\")", "+1 555 0100", "-5", "@SUM(A1)", "\tTAB"}},
    {"F2", {"'=already", "''+twice", "'plain", "'", "a=b"}},
};

TEST_F(BulkTest, ExportGuardsFormulasAndImportTakesTheGuardAway) {
  for (const auto& [name, label] : kFormulaLabels) {
    saveLabel(name, label);
  }
  const Files saved = files();
  const Outcome guarded = exportFiles();
  EXPECT_EQ(guarded.out,
            "file,line1,line2,line3,line4,phone\r\n"
            "F1,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'+1 555 0100,'-5,'@SUM(A1),'\tTAB\r\n"
            "F2,''=already,'''+twice,'plain,',a=b\r\n");
  bulk::ExportOptions raw;
  raw.raw = true;
  EXPECT_EQ(exportFiles({}, raw).out,
            "file,line1,line2,line3,line4,phone\r\n"
            "F1,\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",+1 555 0100,-5,@SUM(A1),\tTAB\r\n"
            "F2,'=already,''+twice,'plain,',a=b\r\n");
  clearDirectory();
  const Outcome imported = import(guarded.out);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(files(), saved);
}

TEST_F(BulkTest, ExportToATerminalShowsControlBytesEscaped) {
  writeFile("ESC.TGW", labelFile({"a\x1b]0;x\x07", "\x7f", "", "", ""}));
  bulk::ExportOptions terminal;
  terminal.escapeControls = true;
  EXPECT_EQ(exportFiles({}, terminal).out, "file,line1,line2,line3,line4,phone\r\nESC,a\\x1b]0;x\\x07,\\x7f,,,\r\n");
  EXPECT_EQ(exportFiles().out, "file,line1,line2,line3,line4,phone\r\nESC,a\x1b]0;x\x07,\x7f,,,\r\n");

  // The guard is the field's, kept on a terminal: a field starting with TAB shows the quote
  // and then the escaped byte; --raw shows neither.
  clearDirectory();
  writeFile("TAB.TGW", labelFile({"\tTAB", "=x", "a\tb", "", ""}));
  EXPECT_EQ(exportFiles({}, terminal).out, "file,line1,line2,line3,line4,phone\r\nTAB,'\\x09TAB,'=x,a\\x09b,,\r\n");
  terminal.raw = true;
  EXPECT_EQ(exportFiles({}, terminal).out, "file,line1,line2,line3,line4,phone\r\nTAB,\\x09TAB,=x,a\\x09b,,\r\n");
}

// An input that never ends: one field, or one row of fields, growing for ever.
class Endless : public std::streambuf {
 public:
  Endless(const std::string& start, const std::string& pattern) : buffer_(start) {
    for (std::size_t i = 0; buffer_.size() < 4096; ++i) buffer_ += pattern[i % pattern.size()];
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    for (std::size_t i = 0; repeat_.size() < 4096; ++i) repeat_ += pattern[i % pattern.size()];
  }

 protected:
  int_type underflow() override {
    setg(repeat_.data(), repeat_.data(), repeat_.data() + repeat_.size());
    return traits_type::to_int_type(repeat_[0]);
  }

 private:
  std::string buffer_;
  std::string repeat_;
};

TEST_F(BulkTest, AnEndlessRowIsRefusedWithAMessage) {
  const std::pair<const char*, const char*> inputs[] = {{"", "a"}, {"", "a,"}, {"\"", "a"}};
  for (const auto& [start, pattern] : inputs) {
    Endless source(start, pattern);
    std::istream in(&source);
    std::ostringstream out, err;
    ImportOptions options;
    options.columns = "line1,line2";
    const int status = bulk::importCsv(in, "standard input", options, *disk_, out, err);
    EXPECT_EQ(status, 2) << pattern;
    EXPECT_EQ(err.str(),
              "tagwell import: row 1: the row is too large for an address list (a field over 1 MB, a row over 4 MB or "
              "over 4096 fields); the import stops here\n")
        << pattern;
    EXPECT_EQ(files(), Files{});
  }
}

}  // namespace
}  // namespace bulk_testing
