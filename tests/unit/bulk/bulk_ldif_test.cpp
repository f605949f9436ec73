// Importing LDIF: Thunderbird's export and what other tools write (folded lines, comments, the
// version line, base64 values, attribute options, lower-case names), each against the label
// files written; a record that cannot be read stops the import with its file, record, line and
// cause, the labels before it whole; and telling an LDIF file by its name or first bytes.

#include "tests/unit/bulk/bulk_fixture.h"

#include "bulk/ldif/ldif_reader.h"
#include "bulk/input_kind.h"
#include "bulk/ldif_import.h"
#include "console/code_page.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;

// A person as Thunderbird writes one: the dn, the object classes, the attributes given.
std::string thunderbirdRecord(const std::string& dn, const std::string& attributes) {
  return dn + "\r\nobjectclass: top\r\nobjectclass: person\r\nobjectclass: organizationalPerson\r\n"
              "objectclass: inetOrgPerson\r\nobjectclass: mozillaAbPersonAlpha\r\n" +
         attributes + "\r\n";
}

const std::string kBruce = thunderbirdRecord(
    "dn: cn=Bruce Wayne,mail=bruce@example.com",
    "givenName: Bruce\r\nsn: Wayne\r\ncn: Bruce Wayne\r\nmail: bruce@example.com\r\nmodifytimestamp: 0Z\r\n"
    "homePhone: 555-0102\r\nmobile: 555-0199\r\nmozillaHomeStreet: 1007 Mountain Drive\r\n"
    "mozillaHomeLocalityName: Gotham\r\nmozillaHomeState: NJ\r\nmozillaHomePostalCode: 07001\r\n"
    "mozillaHomeCountryName: USA\r\n");
// Jürgen Weiß, Hauptstraße 5, München: every value with a letter above ASCII in base64, as
// Thunderbird writes it; a work address alone.
const std::string kJurgen = thunderbirdRecord(
    "dn:: Y249SsO8cmdlbiBXZWnDnyxtYWlsPWpAZXhhbXBsZS5kZQ==",
    "givenName:: SsO8cmdlbg==\r\nsn:: V2Vpw58=\r\ncn:: SsO8cmdlbiBXZWnDnw==\r\ntelephoneNumber: 089 1234\r\n"
    "street:: SGF1cHRzdHJhw59lIDU=\r\nmozillaWorkStreet2: Hinterhaus\r\nl:: TcO8bmNoZW4=\r\npostalCode: 80331\r\n"
    "c: Germany\r\no: Weiss AG\r\n");
const std::string kList =
    "dn: cn=Friends\r\nobjectclass: top\r\nobjectclass: groupOfNames\r\ncn: Friends\r\n"
    "member: cn=Bruce Wayne,mail=bruce@example.com\r\n\r\n";

struct LdifCase {
  const char* name;
  std::string ldif;
  Files labels;
  int status;
  std::string out;
  std::string err;
};

const LdifCase kCases[] = {
    {"ThunderbirdExport",
     kBruce + kList + kJurgen,
     {{"BRUCEWAY.TGW", label({"Bruce Wayne", "1007 Mountain Drive", "Gotham, NJ 07001", "", "555-0199"})},
      {"JURGENWE.TGW", label({"Jürgen Weiß", "Weiss AG", "Hauptstraße 5, Hinterhaus", "80331 München, GERMANY", "089 1234"})}},
     0,
     "2 labels written, 0 rows refused\n",
     ""},
    // Another tool's file: a byte-order mark, the version line, comments (one folded), line
    // feeds alone, lower-case names, options, lines folded inside a name and inside a base64
    // value, a value by URL not fetched, a change record that removes an entry.
    {"OtherToolsForms",
     "\xEF\xBB\xBFversion: 1\n# exported\n#  by hand\n\n"
     "dn: cn=Ann Lee,ou=people\n# a comment inside the record\ncn;lang-en: Ann Lee\ncn: Ann L.\n"
     "mozillahomestreet: 12 Oak Ave,\n  Suite 4\nmozillaHomeLocality\n Name: Portland\nmozillahomestate: OR\n"
     "mozillaHomePostalCode:97201\njpegPhoto:< file:///etc/passwd\nhomephone:: NTAzLTU1\n NS0wMTIz\n\n"
     "dn: cn=Gone,ou=people\nchangetype: delete\n\n",
     {{"ANNLEE.TGW", label({"Ann Lee", "12 Oak Ave, Suite 4", "Portland, OR 97201", "", "503-555-0123"})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    // A postal address as LDAP writes it in one value: the whole address, used where there
    // are no parts.
    {"PostalAddressInOneValue",
     "dn: cn=Jane Roe\ncn: Jane Roe\nhomePostalAddress: PO Box 12$Portland OR 97201$USA\n",
     {{"JANEROE.TGW", label({"Jane Roe", "PO Box 12", "Portland OR 97201", "USA", ""})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    // A photo of any length is passed over; the person after it is read.
    {"LongPhotoPassedOver",
     "dn: cn=A\ncn: A\njpegPhoto:: " + std::string(200 * 1024, 'Q') + "\n " + std::string(100 * 1024, 'Q') +
         "\nmozillaHomeStreet: 1 Main St\n",
     {{"A.TGW", label({"A", "1 Main St", "", "", ""})}},
     0,
     "1 label written, 0 rows refused\n",
     ""},
    // A record that cannot be read: the labels before it are written whole, the import stops
    // there with the file, the record, the line and the cause, and ends with 2.
    {"ValueThatIsNotBase64",
     kBruce + "dn: cn=Bad\r\ncn:: SGVs*G8=\r\n\r\n" + kJurgen,
     {{"BRUCEWAY.TGW", label({"Bruce Wayne", "1007 Mountain Drive", "Gotham, NJ 07001", "", "555-0199"})}},
     2,
     "1 label written, 0 rows refused; stopped at row 2\n",
     "tagwell import: \"book.ldif\", record 2 (dn \"cn=Bad\"), line 21: the value of cn is marked base64 (\"::\") "
     "but is not base64; the import stops here\n"},
    {"ValueThatIsNotUtf8",
     "dn: cn=Latin\ncn: Ren\xE9\n",
     {},
     2,
     "0 labels written, 0 rows refused; stopped at row 1\n",
     "tagwell import: \"book.ldif\", record 1 (dn \"cn=Latin\"), line 2: the value of cn is not UTF-8 text, as LDIF "
     "values are; the import stops here\n"},
    {"LineWithoutColon",
     "dn: cn=A\ncn: A\nstray words\n",
     {},
     2,
     "0 labels written, 0 rows refused; stopped at row 1\n",
     "tagwell import: \"book.ldif\", record 1 (dn \"cn=A\"), line 3: \"stray words\" is no attribute: it has no colon; "
     "the import stops here\n"},
    {"RecordWithoutDn",
     kBruce + "cn: Nobody\n",
     {{"BRUCEWAY.TGW", label({"Bruce Wayne", "1007 Mountain Drive", "Gotham, NJ 07001", "", "555-0199"})}},
     2,
     "1 label written, 0 rows refused; stopped at row 2\n",
     "tagwell import: \"book.ldif\", line 20: \"cn: Nobody\" stands where a record starts (a record starts with its "
     "dn: line); the import stops here\n"},
    {"UnknownVersion",
     "version: 2\ndn: cn=A\ncn: A\n",
     {},
     2,
     "0 labels written, 0 rows refused; stopped at row 1\n",
     "tagwell import: \"book.ldif\", line 1: LDIF version \"2\" is not known (only 1 is); the import stops here\n"},
    {"KeptValueOverTheLimit",
     "dn: cn=A\ncn: " + std::string(70 * 1024, 'a') + "\n",
     {},
     2,
     "0 labels written, 0 rows refused; stopped at row 1\n",
     "tagwell import: \"book.ldif\", record 1 (dn \"cn=A\"), line 2: the value of cn is over 65536 bytes; the import "
     "stops here\n"},
};

void PrintTo(const LdifCase& c, std::ostream* os) { *os << c.name; }

class LdifImport : public BulkTest, public ::testing::WithParamInterface<LdifCase> {};

TEST_P(LdifImport, WritesTheLabelsAndSaysWhatItDid) {
  const LdifCase& c = GetParam();
  std::istringstream in(c.ldif);
  std::ostringstream out, err;
  bulk::ImportOptions options;
  options.address.homeCountry = "US";
  const int status = bulk::importLdif(in, "\"book.ldif\"", options, *disk_, out, err);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err);
  EXPECT_EQ(files(), c.labels);
}

INSTANTIATE_TEST_SUITE_P(Records, LdifImport, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A company's department (ou) goes under the company: left out, and counted, where the person,
// the company and the address need the label's four lines; kept for a company alone.
TEST_F(BulkTest, LdifDepartmentGoesUnderTheCompany) {
  const std::string work = "street: Str. 1\r\nl: Berlin\r\npostalCode: 10115\r\nc: Germany\r\n";
  std::istringstream in(thunderbirdRecord("dn: cn=Ada Lutz", "cn: Ada Lutz\r\no: Lutz GmbH\r\nou: Einkauf\r\n" + work) +
                        thunderbirdRecord("dn: cn=ACME", "o: ACME\r\nou: Verkauf\r\n" + work));
  std::ostringstream out, err;
  bulk::ImportOptions options;
  options.address.homeCountry = "DE";
  EXPECT_EQ(bulk::importLdif(in, "\"book.ldif\"", options, *disk_, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "2 labels written (1 without the department to keep four lines), 0 rows refused\n");
  EXPECT_EQ(files(), (Files{{"ADALUTZ.TGW", label({"Ada Lutz", "Lutz GmbH", "Str. 1", "10115 Berlin", ""})},
                            {"ACME.TGW", label({"ACME", "Verkauf", "Str. 1", "10115 Berlin", ""})}}));
}

// The templates take a record's attributes by the names Thunderbird writes.
TEST_F(BulkTest, LdifTemplatesNameTheAttributes) {
  std::istringstream in(kJurgen);
  std::ostringstream out, err;
  bulk::ImportOptions options;
  options.lineTemplates[0] = "{sn}, {givenName}";
  options.lineTemplates[1] = "{o}";
  const int status = bulk::importLdif(in, "\"book.ldif\"", options, *disk_, out, err);
  EXPECT_EQ(status, 0) << err.str();
  const Files expected{
      {"WEISSJUR.TGW", label({"Weiß, Jürgen", "Weiss AG", "Hauptstraße 5, Hinterhaus", "80331 München, GERMANY", "089 1234"})}};
  EXPECT_EQ(files(), expected);
}

TEST(LdifRecognition, ByItsFirstBytesOrItsName) {
  EXPECT_TRUE(bulk::startsWithLdif("dn: cn=A\n"));
  EXPECT_TRUE(bulk::startsWithLdif("\xEF\xBB\xBF# comment\r\n\r\nDN:: Y249QQ==\r\n"));
  EXPECT_TRUE(bulk::startsWithLdif("version: 1\ndn: cn=A\n"));
  EXPECT_FALSE(bulk::startsWithLdif("dn,cn,mail\nA,B,C\n"));
  EXPECT_FALSE(bulk::startsWithLdif("Name,Address\n"));
  EXPECT_FALSE(bulk::startsWithLdif("# only a comment"));
  EXPECT_EQ(bulk::kindOfInput("book.LDIF", "cn,mail\n").kind, bulk::InputKind::Ldif);
  EXPECT_EQ(bulk::kindOfInput("dir/book.ldi", "").kind, bulk::InputKind::Ldif);
  EXPECT_EQ(bulk::kindOfInput("book.ldif/x", "cn,mail\n").kind, bulk::InputKind::Csv);
  EXPECT_EQ(bulk::kindOfInput("ldif", "cn,mail\n").kind, bulk::InputKind::Csv);
  EXPECT_EQ(bulk::kindOfInput("-", "version: 1\ndn: cn=A\n").kind, bulk::InputKind::Ldif);
}

}  // namespace
}  // namespace bulk_testing
