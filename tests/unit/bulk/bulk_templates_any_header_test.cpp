// Templates of the label's lines and phone on any header: with no column the import knows, on
// a report with a blank first line, their columns named as the header names them (letter
// case, blanks and punctuation counting only where two columns would otherwise be the same).

#include "tests/unit/bulk/bulk_fixture.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;

// A header of words no address book writes, a column named by punctuation alone and two
// columns that differ only by a hyphen and case.
const std::string kHeader = "Kunde,Anschrift X,Ort X,#,E-mail,EMail,Order #\n";
const std::string kRow = "Ada Byron,Weg 1,Bern,7,a@x.ch,b@x.ch,A-17\n";

struct TemplateCase {
  const char* name;
  std::string line1;
  std::string written;  // line 1 of the label, or the error alone
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

const TemplateCase kTemplates[] = {
    {"ExactName", "{Kunde}", "Ada Byron"},
    {"PunctuationAlone", "no. {#}", "no. 7"},
    {"ExactAmongNamesThatFoldAlike", "{E-mail} {EMail}", "a@x.ch b@x.ch"},
    {"FoldedWhereOneColumnFits", "{anschrift x}, {order}", "Weg 1, A-17"},
    {"FoldedMatchingTwoColumns", "{email}",
     "tagwell import: --line1 \"{email}\": \"email\" may be the column \"E-mail\" or \"EMail\": name it as the "
     "header does; nothing was imported\n"},
    {"NotInTheFile", "{Kundin}",
     "tagwell import: --line1 \"{Kundin}\": the column \"Kundin\" is not in the file (its columns: \"Kunde\", "
     "\"Anschrift X\", \"Ort X\", \"#\", \"E-mail\", \"EMail\", \"Order #\"); nothing was imported\n"},
};

class TemplatesOnAnyHeader : public BulkTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplatesOnAnyHeader, NameTheColumnsAsTheHeaderDoes) {
  const TemplateCase& c = GetParam();
  bulk::ImportOptions options;
  options.lineTemplates[0] = c.line1;
  options.lineTemplates[2] = "{Ort X}";
  options.phoneTemplate = "{#}";
  const Outcome run = import(kHeader + kRow, options);
  if (c.written.starts_with("tagwell import: ")) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.written);
    EXPECT_EQ(files(), Files{});
    return;
  }
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 label written, 0 rows refused\n");
  const std::map<std::string, std::string> written = files();
  ASSERT_EQ(written.size(), 1u) << run.err;
  EXPECT_EQ(written.begin()->second, labelFile({c.written, "", "Bern", "", "7"}));
}

INSTANTIATE_TEST_SUITE_P(Columns, TemplatesOnAnyHeader, ::testing::ValuesIn(kTemplates),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a template such a header is refused as before; with one, the columns the templates
// take are not named as unused.
TEST_F(BulkTest, AHeaderWithoutAKnownColumnIsTakenForItsTemplates) {
  const Outcome refused = import(kHeader + kRow);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.find("names no column of an address") != std::string::npos) << refused.err;

  bulk::ImportOptions options;
  options.lineTemplates[0] = "{Kunde}";
  options.lineTemplates[1] = "{Anschrift X}";
  const Outcome run = import(kHeader + kRow, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tagwell import: columns not used: \"Ort X\", \"#\", \"E-mail\", \"EMail\"\n");
  EXPECT_EQ(files(), (Files{{"ADABYRON.TGW", labelFile({"Ada Byron", "Weg 1", "", "", ""})}}));
}

// eBay's report, its first line commas alone and its rows quoted, with templates of its own
// column names; its footer makes no label.
TEST_F(BulkTest, TemplatesReadAReportAfterItsBlankFirstLine) {
  bulk::ImportOptions options;
  options.lineTemplates[0] = "{Ship To Name}";
  options.lineTemplates[1] = "{Ship To Address 1}";
  options.lineTemplates[2] = "{Ship To City}, {Ship To State} {Ship To Zip}";
  options.phoneTemplate = "{Order Number}";
  const Outcome run = import(
      ",,,,,,\r\n"
      "\"Sales Record Number\",\"Order Number\",Ship To Name,Ship To Address 1,Ship To City,\"Ship To State\","
      "\"Ship To Zip\"\r\n"
      "\"101\",\"12-34567-89012\",\"Jane Doe\",\"10 Pine Rd\",\"Austin\",\"TX\",\"78701\"\r\n"
      "\"1\",\"record(s) downloaded\"\r\n",
      options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 label written, 0 rows refused; 1 line without an order's number or an address passed over (a "
                     "report's footer)\n");
  EXPECT_EQ(files(), (Files{{"JANEDOE.TGW", labelFile({"Jane Doe", "10 Pine Rd", "Austin, TX 78701", "",
                                                       "12-34567-89012"})}}));
}

}  // namespace
}  // namespace bulk_testing
