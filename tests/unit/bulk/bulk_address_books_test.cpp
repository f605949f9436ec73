// Address lists as the programs people keep them in write them: each export with its real
// header row, byte-order mark, quoting, line ends and encoding, a few contacts from different
// countries, against every label file the import writes (all five fields).

#include "tests/unit/bulk/bulk_fixture.h"

#include "console/code_page.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;

// UTF-8 as UTF-16 little-endian, as a spreadsheet's "Unicode text" is written.
std::string utf16le(const std::string& utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const console::DecodedUtf8 c = console::decodeUtf8(std::string_view(utf8).substr(at));
    at += c.length;
    char32_t code = c.character;
    auto unit = [&](unsigned u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

const std::string kGoogleHeader =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
    "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,"
    "Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,"
    "Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
    "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address,Address 2 - Label,Address 2 - Formatted,Address 2 - Street,Address 2 - City,"
    "Address 2 - PO Box,Address 2 - Region,Address 2 - Postal Code,Address 2 - Country,"
    "Address 2 - Extended Address\r\n";

const std::string kGoogleOldHeader =
    "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,Family Name Yomi,"
    "Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,Location,Billing "
    "Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,Notes,Language,Photo,"
    "Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
    "Phone 2 - Value,Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
    "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address,Organization 1 - Type,Organization 1 - Name,Organization 1 - Yomi Name,"
    "Organization 1 - Title,Organization 1 - Department\r\n";

const std::string kOutlookHeader =
    "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\",\"Job Title\","
    "\"Business Street\",\"Business Street 2\",\"Business Street 3\",\"Business City\",\"Business State\","
    "\"Business Postal Code\",\"Business Country/Region\",\"Home Street\",\"Home Street 2\",\"Home Street 3\","
    "\"Home City\",\"Home State\",\"Home Postal Code\",\"Home Country/Region\",\"Other Street\",\"Other Street 2\","
    "\"Other Street 3\",\"Other City\",\"Other State\",\"Other Postal Code\",\"Other Country/Region\","
    "\"Assistant's Phone\",\"Business Fax\",\"Business Phone\",\"Business Phone 2\",\"Callback\",\"Car Phone\","
    "\"Company Main Phone\",\"Home Fax\",\"Home Phone\",\"Home Phone 2\",\"ISDN\",\"Mobile Phone\",\"Other Fax\","
    "\"Other Phone\",\"Pager\",\"Primary Phone\",\"Radio Phone\",\"TTY/TDD Phone\",\"Telex\",\"Account\","
    "\"Anniversary\",\"Assistant's Name\",\"Billing Information\",\"Birthday\",\"Business Address PO Box\","
    "\"Categories\",\"Children\",\"Directory Server\",\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\","
    "\"E-mail 2 Address\",\"E-mail 2 Type\",\"E-mail 2 Display Name\",\"E-mail 3 Address\",\"E-mail 3 Type\","
    "\"E-mail 3 Display Name\",\"Gender\",\"Government ID Number\",\"Hobby\",\"Home Address PO Box\",\"Initials\","
    "\"Internet Free Busy\",\"Keywords\",\"Language\",\"Location\",\"Manager's Name\",\"Mileage\",\"Notes\","
    "\"Office Location\",\"Organizational ID Number\",\"Other Address PO Box\",\"Priority\",\"Private\","
    "\"Profession\",\"Referred By\",\"Sensitivity\",\"Spouse\",\"User 1\",\"User 2\",\"User 3\",\"User 4\","
    "\"Web Page\"\r\n";

// An Outlook row: its fields by header name, every other field empty, all quoted as Outlook
// writes them.
std::string outlookRow(const std::map<std::string, std::string>& fields) {
  std::string row;
  std::string_view header = kOutlookHeader;
  header.remove_suffix(2);
  bool first = true;
  for (std::size_t at = 0; at < header.size();) {
    const std::size_t end = std::min(header.find("\",\"", at), header.size());
    std::string name(header.substr(at + 1, end - at - (end == header.size() ? 2 : 1)));
    const auto found = fields.find(name);
    row += (first ? "\"" : ",\"") + (found == fields.end() ? std::string() : found->second) + "\"";
    first = false;
    at = end + 2;
  }
  return row + "\r\n";
}

const std::string kThunderbirdHeader =
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Home Phone,"
    "Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,Home ZipCode,"
    "Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,Job Title,"
    "Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,Custom 3,"
    "Custom 4,Notes,\r\n";

struct BookCase {
  const char* name;
  std::string file;
  std::string homeCountry;
  bulk::AddressChoice choice = bulk::AddressChoice::Home;
  Files labels;
  std::string summary;
};

const BookCase kBooks[] = {
    {"GoogleContacts",
     kGoogleHeader +
         "John,Q.,Public,,,,,Jr.,,,,,,,,,* myContacts,,,Mobile,+1 217 555 0100,Home,+1 217 555 0199,Home,"
         "\"742 Evergreen Terrace\nSpringfield, IL 62704\nUS\",742 Evergreen Terrace,Springfield,,IL,62704,"
         "United States,Apt 2,,,,,,,,,\r\n"
         "Jörg,,Müller,,,,Dr.,,,,ACME GmbH,,,,,,* myContacts,,,Work,030 1234567,,,Work,,"
         "Unter den Linden 5,Berlin,,Berlin,10117,Germany,,,,,,,,,,\r\n"
         ",,,,,,,,,,Maple Leaf Ltd,,,,,,,,,Main,+1 416 555 0142,,,Other,,100 Queen St W,Toronto,,ON,M5H 2N2,"
         "Canada,,,,,,,,,,\r\n",
     "US",
     bulk::AddressChoice::Home,
     {{"JOHNQPUB.TGW",
       label({"John Q. Public Jr.", "742 Evergreen Terrace", "Apt 2", "Springfield, IL 62704", "+1 217 555 0100"})},
      // A work address: the company after the person, the country beside the town to keep four lines.
      {"DRJORGMU.TGW", label({"Dr. Jörg Müller", "ACME GmbH", "Unter den Linden 5", "10117 Berlin, GERMANY", "030 1234567"})},
      {"MAPLELEA.TGW", label({"Maple Leaf Ltd", "100 Queen St W", "Toronto, ON M5H 2N2", "CANADA", "+1 416 555 0142"})}},
     "3 labels written, 0 rows refused\n"},
    {"GoogleContactsHomeAndWork",
     kGoogleHeader +
         "Ann,,Lee,,,,,,,,,,,,,,,,,Mobile,07700 900123,,,Work,,1 Canada Square,London,,,E14 5AB,"
         "United Kingdom,,Home,,\"Flat 3, 12 High St\",Oxford,,,OX1 4AA,United Kingdom,\r\n",
     "GB",
     bulk::AddressChoice::Work,
     {{"ANNLEE.TGW", label({"Ann Lee", "1 Canada Square", "London", "E14 5AB", "07700 900123"})}},
     "1 label written, 0 rows refused\n"},
    {"GoogleContactsOlderForm",
     kGoogleOldHeader +
         "Marie Curie,Marie,,Curie,,,,,,,,,,,,,,,,,,,,,,,,,* My Contacts,,,Home,+33 1 23 45 67 89 ::: +33 6 12 34 56 "
         "78,,,Home,,12 rue de la Paix,Paris,,,75002,France,,,,,,\r\n"
         "Sven Svensson,Sven,,Svensson,,,,,,,,,,,,,,,,,,,,,,,,,,,,Mobile,070-123 45 67,,,Home,,Drottninggatan 1,"
         "Stockholm,,,111 51,Sverige,,,,,,\r\n",
     "FR",
     bulk::AddressChoice::Home,
     {{"MARIECUR.TGW", label({"Marie Curie", "12 rue de la Paix", "75002 Paris", "", "+33 1 23 45 67 89"})},
      {"SVENSVEN.TGW", label({"Sven Svensson", "Drottninggatan 1", "111 51 Stockholm", "SVERIGE", "070-123 45 67"})}},
     "2 labels written, 0 rows refused\n"},
    {"OutlookInWindows1252",
     kOutlookHeader +
         outlookRow({{"First Name", "Hans"},
                     {"Last Name", "M\xFCller"},
                     {"Business Street", "Bahnhofstra\xDF" "e 10"},
                     {"Business City", "Z\xFCrich"},
                     {"Business Postal Code", "8001"},
                     {"Business Country/Region", "Schweiz"},
                     {"Business Phone", "+41 44 123 45 67"},
                     {"Mobile Phone", "+41 79 123 45 67"},
                     {"Home Street", "Seestrasse 3\r\nPostfach"},
                     {"Home City", "Kilchberg"},
                     {"Home Postal Code", "8802"},
                     {"Home Country/Region", "Switzerland"}}) +
         outlookRow({{"Title", "Ms."},
                     {"First Name", "Grace"},
                     {"Last Name", "Hopper"},
                     {"Company", "Navy"},
                     {"Business Street", "1 Main St"},
                     {"Business City", "Arlington"},
                     {"Business State", "VA"},
                     {"Business Postal Code", "22201"},
                     {"Business Country/Region", "United States of America"},
                     {"Business Phone", "703-555-0100"},
                     {"Primary Phone", "703-555-0111"}}),
     "DE",
     bulk::AddressChoice::Home,
     {{"HANSMULL.TGW", label({"Hans Müller", "Seestrasse 3", "Postfach", "8802 Kilchberg, SWITZERLAND", "+41 79 123 45 67"})},
      {"MSGRACEH.TGW",
       label({"Ms. Grace Hopper", "Navy", "1 Main St", "Arlington, VA 22201, UNITED STATES OF AMERICA", "703-555-0111"})}},
     "2 labels written, 0 rows refused; read as Windows-1252, as it is not UTF-8\n"},
    {"Thunderbird",
     kThunderbirdHeader +
         "Bruce,Wayne,Bruce Wayne,,bruce@example.com,,,555-0102,,,,,1007 Mountain Drive,,Gotham,NJ,07001,USA,,,,,,,,,,,,,,,,,,,,\r\n"
         "Jan,Kowalski,Jan Kowalski,,,,,22 123 45 67,,,,,ul. Marszałkowska 10,m. 5,Warszawa,,00-001,Polska,,,,,,,,,,,,,,,,,,,,\r\n"
         "Matilda,Jones,,,,,,,,,,0412 345 678,1 George St,,Bondi,NSW,2026,Australia,,,,,,,,,,,,,,,,,,,,\r\n",
     "US",
     bulk::AddressChoice::Home,
     {{"BRUCEWAY.TGW", label({"Bruce Wayne", "1007 Mountain Drive", "Gotham, NJ 07001", "", "555-0102"})},
      {"JANKOWAL.TGW", label({"Jan Kowalski", "ul. Marszalkowska 10", "m. 5", "00-001 Warszawa, POLSKA", "22 123 45 67"})},
      {"MATILDAJ.TGW", label({"Matilda Jones", "1 George St", "BONDI NSW 2026", "AUSTRALIA", "0412 345 678"})}},
     "3 labels written, 0 rows refused, 1 label has letters written in their closest form\n"},
    {"SpreadsheetInEnglish",
     "Name,Address,City,State,Zip,Phone\n"
     "Jane Doe,\"12 Oak Ave, Suite 4\",Portland,OR,97201,503-555-0123\n"
     "Joe Bloggs,,,,,\n",
     "",
     bulk::AddressChoice::Home,
     {{"JANEDOE.TGW", label({"Jane Doe", "12 Oak Ave, Suite 4", "Portland, OR 97201", "", "503-555-0123"})}},
     "1 label written, 0 rows refused, 1 contact without a postal address left out (Joe Bloggs)\n"},
    {"SpreadsheetInGermanWithSemicolons",
     "\xEF\xBB\xBFName;Vorname;Straße;PLZ;Ort;Land;Telefon\r\n"
     "Schmidt;Anna;Hauptstraße 1;10115;Berlin;;030 111\r\n"
     "Gruber;Franz;Ringstraße 2;1010;Wien;Österreich;+43 1 222\r\n",
     "DE",
     bulk::AddressChoice::Home,
     {{"ANNASCHM.TGW", label({"Anna Schmidt", "Hauptstraße 1", "10115 Berlin", "", "030 111"})},
      {"FRANZGRU.TGW", label({"Franz Gruber", "Ringstraße 2", "1010 Wien", "ÖSTERREICH", "+43 1 222"})}},
     "2 labels written, 0 rows refused\n"},
    {"SpreadsheetInFrenchWindows1252",
     "Pr\xE9nom;Nom;Adresse;Code postal;Ville;Pays\r\n"
     "Jos\xE9;Garc\xED" "a;Calle Mayor 1;28013;Madrid;Espa\xF1" "a\r\n"
     "Luigi;Rossi;Via Roma 1;00184;Roma;Italie\r\n",
     "FR",
     bulk::AddressChoice::Home,
     {{"JOSEGARC.TGW", label({"José García", "Calle Mayor 1", "28013 Madrid", "ESPAÑA", ""})},
      {"LUIGIROS.TGW", label({"Luigi Rossi", "Via Roma 1", "00184 Roma", "ITALIE", ""})}},
     "2 labels written, 0 rows refused; read as Windows-1252, as it is not UTF-8\n"},
    {"SpreadsheetAsUnicodeText",
     "\xFF\xFE" + utf16le("Nome\tCognome\tIndirizzo\tCAP\tCittà\tProvincia\tPaese\r\n"
                          "Giulia\tBianchi\tVia Garibaldi 3\t20121\tMilano\tMI\tItalia\r\n"
                          "Pieter\tde Vries\tDamrak 1\t1012 LG\tAmsterdam\t\tNederland\r\n"),
     "NL",
     bulk::AddressChoice::Home,
     {{"GIULIABI.TGW", label({"Giulia Bianchi", "Via Garibaldi 3", "20121 Milano MI", "ITALIA", ""})},
      {"PIETERDE.TGW", label({"Pieter de Vries", "Damrak 1", "1012 LG Amsterdam", "", ""})}},
     "2 labels written, 0 rows refused\n"},
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

class AddressBooks : public BulkTest, public ::testing::WithParamInterface<BookCase> {};

TEST_P(AddressBooks, EachContactBecomesAMailableLabel) {
  const BookCase& c = GetParam();
  bulk::ImportOptions options;
  options.address.homeCountry = c.homeCountry;
  options.address.choice = c.choice;
  options.verbosity = bulk::Verbosity::Normal;
  const Outcome run = import(c.file, options);
  EXPECT_EQ(run.out, c.summary) << run.err;
  EXPECT_EQ(files(), c.labels);
}

INSTANTIATE_TEST_SUITE_P(Exports, AddressBooks, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bulk_testing
