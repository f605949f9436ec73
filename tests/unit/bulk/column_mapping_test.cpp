// The mapping of a CSV header to the parts of a contact as --dry-run describes it, above all
// the label's own columns (line1 to line4, phone, file) that come from the label's field
// table, and the roles settled by the columns beside them.

#include "bulk/csv/column_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulk/csv/row_contact.h"

namespace {

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

struct MappingCase {
  const char* what;
  const char* header;  // fields separated by commas
  std::vector<std::string> described;  // or the error, alone
};
void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.what; }

class ColumnMappingTest : public testing::TestWithParam<MappingCase> {};

TEST_P(ColumnMappingTest, DescribesWhichColumnsFeedWhichPart) {
  const bulk::MappingResult result = bulk::mappingOfHeader(split(GetParam().header), "the header row");
  if (!result.mapping) {
    EXPECT_EQ(std::vector<std::string>{result.error}, GetParam().described);
    return;
  }
  EXPECT_EQ(bulk::describeMapping(*result.mapping), GetParam().described);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ColumnMappingTest,
    testing::Values(
        MappingCase{"the label's own columns by their names and other names",
                    "phone,LINE4,label line 3,Line 2,line1,file",
                    {"file name: \"file\"", "line 1: \"line1\"", "line 2: \"Line 2\"", "line 3: \"label line 3\"",
                     "line 4: \"LINE4\"", "phone: \"phone\""}},
        MappingCase{"beside the label's lines a name is the file's, a telephone the label's",
                    "Telephone,line2,Name,Phone 2 - Value",
                    {"file name: \"Name\"", "line 2: \"line2\"", "phone: \"Telephone\", \"Phone 2 - Value\""}},
        MappingCase{"a name beside a given name is the family name; unnamed and unknown columns are not used",
                    "Name,,Given Name,Phone 1 - Value,E-mail",
                    {"addressee: \"Name\", \"Given Name\"", "phone: \"Phone 1 - Value\"",
                     "not used: (column 2), \"E-mail\""}},
        MappingCase{"the company and its department apart from the addressee",
                    "Abteilung,Firma,Vorname,Nachname",
                    {"addressee: \"Vorname\", \"Nachname\"",
                     "company (on any address but a home one, or alone): \"Abteilung\", \"Firma\""}},
        MappingCase{"phones add up without the label's lines", "Telephone,Mobile,Home Phone,Display Name",
                    {"addressee: \"Display Name\"", "phone: \"Telephone\", \"Mobile\", \"Home Phone\""}},
        MappingCase{"the label's phone given twice: the first is used",
                    "phone,line1,Telephone",
                    {"line 1: \"line1\"", "phone: \"phone\"",
                     "\"Telephone\" is not used: \"phone\" gives the label's phone already (of two columns for one "
                     "part, the first is used)",
                     "not used: \"Telephone\""}},
        MappingCase{"a line given twice: the first is used", "line3,label line 3",
                    {"line 3: \"line3\"",
                     "\"label line 3\" is not used: \"line3\" gives line 3 already (of two columns for one part, the "
                     "first is used)",
                     "not used: \"label line 3\""}},
        MappingCase{"the whole address beside a street of its place, and a street alone",
                    "Home Address,Home Street,Home City,Business Address",
                    {"street: \"Home Street\", \"Business Address\"",
                     "whole address, used only where its address has no street, post office box, city or postcode: "
                     "\"Home Address\"",
                     "locality: \"Home City\""}},
        MappingCase{"Yahoo's title is the job title, its bare kinds are phones", "First,Last,Title,Yahoo! Phone,Home",
                    {"addressee: \"First\", \"Last\"", "phone: \"Yahoo! Phone\", \"Home\"",
                     "\"Title\" is not used: in Yahoo's layout it is the job title, not part of the name",
                     "not used: \"Title\""}},
        MappingCase{"elsewhere a title is the courtesy title, and a bare kind no column", "Title,First,Last,Home",
                    {"addressee: \"Title\", \"First\", \"Last\"", "not used: \"Home\""}},
        MappingCase{"a part alone beside home and work addresses is of none", "Ort,Straße privat,Ort privat",
                    {"street: \"Straße privat\"", "locality: \"Ort privat\"",
                     "\"Ort\" is not used: the file's addresses are named home, work or other, and this column names "
                     "none of them",
                     "not used: \"Ort\""}},
        MappingCase{"a part alone after a home or work column is of that address, once each",
                    "Work Street,City,Home Street,City,Postcode,City",
                    {"street: \"Work Street\", \"Home Street\"", "locality: \"City\", \"City\", \"Postcode\"",
                     "\"City\" (column 6) is not used: \"City\" (column 4) gives the home city already (of two "
                     "columns for one part, the first is used)",
                     "not used: \"City\""}},
        MappingCase{"only the file's name",
                    "file,E-mail",
                    {"the header row names no column of an address (a name, street, city, postcode, country or "
                     "phone, as address books and spreadsheets name them, or line1 to line4); give them with "
                     "--columns"}}));

// A row fills the contact's ready-made fields from the label's columns, a formula's guard
// taken away, and nothing of the row before stays in the contact it is read into again.
TEST(RowContactTest, FillsTheLabelFieldsAndKeepsNothingOfTheRowBefore) {
  const bulk::MappingResult result = bulk::mappingOfHeader(split("line1,line2,line3,line4,phone,file,City"), "x");
  ASSERT_TRUE(result.mapping) << result.error;
  bulk::Contact contact;
  bulk::contactOfRow(*result.mapping, {2, split("'=1+1,two,three,four,'+44 1,F,Oslo")}, true, contact);
  EXPECT_EQ(contact.problem, "");
  EXPECT_EQ(contact.labelFields, (decltype(contact.labelFields){"=1+1", "two", "three", "four", "+44 1"}));
  EXPECT_EQ(contact.fileName, "F");
  EXPECT_EQ(contact.other.locality, "Oslo");
  EXPECT_EQ(contact.named.size(), 7u);

  bulk::contactOfRow(*result.mapping, {3, split(",,,,,,")}, false, contact);
  EXPECT_EQ(contact.problem, "");
  EXPECT_EQ(contact.labelFields, (decltype(contact.labelFields){"", "", "", "", ""}));
  EXPECT_EQ(contact.fileName, std::nullopt);
  EXPECT_TRUE(contact.other.empty());
  EXPECT_TRUE(contact.named.empty());

  bulk::contactOfRow(*result.mapping, {4, split("a,b,c,d,e,f,g,h")}, false, contact);
  EXPECT_EQ(contact.problem, "it has 8 fields, the columns are 7");
  EXPECT_EQ(contact.labelFields[0], std::nullopt);
}

}  // namespace
