// Importing vCards: the file of each version as its writers write it, against every label file
// written (all five fields); a file decoded as a whole; the templates' names for a card's
// values; and an error part way, which keeps the labels before it and says where it stopped.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bulk/input_kind.h"
#include "bulk/vcard_import.h"
#include "bulk/vcard/vcard_reader.h"
#include "console/code_page.h"
#include "tests/unit/bulk/bulk_fixture.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;

std::string fixture(const char* name) {
  std::ifstream in(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/vcards/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

class VCardImportTest : public BulkTest {
 protected:
  Outcome importVCards(const std::string& text, bulk::ImportOptions options = {}) {
    renew();
    if (options.address.homeCountry.empty()) options.address.homeCountry = "US";
    std::istringstream in(text);
    std::ostringstream out, err;
    Outcome run;
    run.status = bulk::importVCards(in, "cards.vcf", options, *disk_, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }
};

struct FileCase {
  const char* file;
  Files labels;
  std::string summary;
};

const FileCase kFiles[] = {
    {"phone_2.1.vcf",
     {{"JURGENMU.TGW", label({"Jürgen Müller", "Hauptstraße 5", "10115 Berlin", "DEUTSCHLAND", "+49 170 1234567"})},
      {"DRJOHNQS.TGW", label({"Dr. John Q. Smith Jr.", "12 Elm Street", "Springfield, IL 62704", "", "+1 212 555 0199"})},
      {"FRANCOIS.TGW",
       label({"Françoise Dupont", "12 rue de la Paix, Bâtiment A", "75002 Paris", "FRANCE", "01 42 68 53 00"})},
      {"MARIAGON.TGW",
       label({"María González", "Calle Mayor 10, 2º izq.", "28013 Madrid", "ESPAÑA", "+34 91 123 45 67"})}},
     "4 labels written (1 without the company on a home address), 0 rows refused\n"},
    {"address_book_3.0.vcf",
     {{"EMILIETR.TGW", label({"Émilie Tremblay", "1234 rue Sainte-Catherine O, app. 5", "Montréal, QC H3G 1P4",
                                "CANADA", "(514) 555-0123"})},
      {"OLIVERBR.TGW",
       label({"Oliver Brown", "Flat 3, 22 Baker Street", "London", "NW1 6XE, UNITED KINGDOM", "07700 900123"})},
      {"SARAHOCO.TGW",
       label({"Sarah O'Connor", "Level 5, 1 Martin Place", "SYDNEY NSW 2000", "AUSTRALIA", "+61 2 9876 5432"})}},
     "3 labels written (1 without the company on a home address), 0 rows refused\n"},
    {"desktop_4.0.vcf",
     {{"LARSNILS.TGW", label({"Lars Nilsson", "Storgatan 1", "111 22 Stockholm", "SWEDEN", "+46-70-123-4567"})},
      {"GIULIARO.TGW",
       label({"Giulia Rossi", "Rossi & Figli S.p.A.", "Via Roma 1", "00184 Roma RM, ITALIA", "+39-06-8765-4321"})},
      {"NORDWIND.TGW",
       label({"Nordwind GmbH", "Mariahilfer Straße 77", "1060 Wien", "ÖSTERREICH", "+43-1-5875-1234"})}},
     "3 labels written, 0 rows refused\n"},
};

TEST_F(VCardImportTest, EachVersionGivesTheLabelsOfItsContacts) {
  for (const FileCase& file : kFiles) {
    clearDirectory();
    const Outcome run = importVCards(fixture(file.file));
    EXPECT_EQ(run.status, bulk::kAllImported) << file.file << ": " << run.err;
    EXPECT_EQ(run.err, "") << file.file;
    EXPECT_EQ(run.out, file.summary) << file.file;
    EXPECT_EQ(files(), file.labels) << file.file;
  }
}

// UTF-16 with its mark, as Windows programs save text: the same labels as the UTF-8 file.
TEST_F(VCardImportTest, AUtf16FileIsDecodedAsAWhole) {
  const std::string utf8 = fixture("desktop_4.0.vcf");
  std::string utf16 = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const console::DecodedUtf8 c = console::decodeUtf8(std::string_view(utf8).substr(i));
    ASSERT_EQ(c.status, console::DecodedUtf8::Status::Complete);
    ASSERT_LT(c.character, 0x10000u);
    utf16 += static_cast<char>(c.character & 0xFF);
    utf16 += static_cast<char>(c.character >> 8);
    i += c.length;
  }
  EXPECT_TRUE(bulk::startsWithVCard(utf16));
  const Outcome run = importVCards(utf16);
  EXPECT_EQ(run.status, bulk::kAllImported) << run.err;
  EXPECT_EQ(run.out, "3 labels written, 0 rows refused; read as UTF-16LE\n");
  EXPECT_EQ(files(), kFiles[2].labels);
}

TEST_F(VCardImportTest, TemplatesNameACardsValues) {
  bulk::ImportOptions options;
  options.lineTemplates = {"{PREFIX} {FAMILY}, {GIVEN} {MIDDLE} {SUFFIX}", "{STREET} / {EXTENDED} / {POBOX}",
                           "{POSTCODE} {LOCALITY} {REGION}", "{COUNTRY} {ORG} {FN}"};
  options.phoneTemplate = "tel. {TEL}";
  const std::string text = fixture("phone_2.1.vcf");
  const std::size_t second = text.find("BEGIN:VCARD", 1);
  const std::size_t third = text.find("BEGIN:VCARD", second + 1);
  const Outcome run = importVCards(text.substr(second, third - second), options);
  EXPECT_EQ(run.status, bulk::kAllImported) << run.err;
  // The work address is preferred in the file, but the home one is chosen; the name comes from
  // line 1 as written.
  EXPECT_EQ(files(), (Files{{"DRSMITHJ.TGW", label({"Dr. Smith, John Q. Jr.", "12 Elm Street /  /", "62704 Springfield IL",
                                                      "USA Acme Widgets Dr. John Q. Smith Jr.", "tel. +1 212 555 0199"})}}));

  clearDirectory();
  options = {};
  options.lineTemplates[1] = "{STREET} {Home City}";
  const Outcome unknown = importVCards(text, options);
  EXPECT_EQ(unknown.status, bulk::kNothingDone);
  EXPECT_NE(unknown.err.find("{Home City}"), std::string::npos) << unknown.err;
  EXPECT_EQ(files(), Files{});
}

TEST_F(VCardImportTest, AnErrorPartWayKeepsTheLabelsBeforeItAndSaysWhere) {
  const std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nADR:;;1 Elm;Oslo;;;\r\nTEL:1\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nADR;CHARSET=NO-SUCH:;;x;;;;\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nEND:VCARD\r\n";
  const Outcome run = importVCards(text);
  EXPECT_EQ(run.status, bulk::kSomeRefused);
  EXPECT_EQ(run.err, "tagwell import: card 2, line 10: the character set \"NO-SUCH\" is not known; the import stops "
                     "here\n");
  EXPECT_EQ(files(), (Files{{"ANNLEE.TGW", label({"Ann Lee", "1 Elm", "Oslo", "", "1"})}}));
  EXPECT_NE(run.out.find("1 label written"), std::string::npos) << run.out;
}

TEST_F(VCardImportTest, ValuesThatAreNotUtf8AreSaidToBeReadAsWindows1252) {
  const Outcome run =
      importVCards("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Gonz\xE1" "lez;Mar\xED" "a\r\nADR:;;Calle 1;Le\xF3n;;;\r\nEND:VCARD\r\n");
  EXPECT_EQ(run.status, bulk::kAllImported) << run.err;
  EXPECT_EQ(run.out, "1 label written, 0 rows refused; values without a CHARSET read as Windows-1252, as they are "
                     "not UTF-8\n");
  EXPECT_EQ(files(), (Files{{"MARIAGON.TGW", label({"María González", "Calle 1", "León", "", ""})}}));
}

// The bytes read to tell a vCard from a CSV file come back before the rest of the input.
TEST(LookedAheadTest, GivesTheBytesReadAheadAgain) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{4096}, std::size_t{200'000}}) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    std::istringstream in(text);
    bulk::LookedAhead ahead(in);
    EXPECT_EQ(ahead.start(), text.substr(0, 4096)) << size;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ahead.stream()), {}), text) << size;
  }
  for (const auto& [name, vcard] : {std::pair{"cards.vcf", true}, {"Contacts.VCF", true}, {"a.vcard", true},
                                    {"vcf", false}, {"cards.csv", false}, {"x.vcf/labels.csv", false}}) {
    EXPECT_EQ(bulk::namesVCardFile(name), vcard) << name;
  }
}

}  // namespace
}  // namespace bulk_testing
