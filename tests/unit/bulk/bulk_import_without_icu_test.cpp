// The import on a machine without ICU: the header and the rows it would have read otherwise
// are said once, after the rows, and the exit status says the import was not the same; an
// import that needed nothing of ICU is the same as with it.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/unit/bulk/bulk_fixture.h"
#include "tests/unit/bulk/without_icu.h"

namespace {

using bulk_testing::BulkTest;
using bulk_testing::Outcome;

constexpr const char* kMissing =
    "tagwell import: country names in other languages are not recognised: libicu is missing (libicuuc-absent.so.0 "
    "cannot be loaded (libicuuc-absent.so.0: cannot open shared object file: No such file or directory)); ";

struct IcuCase {
  const char* name;
  std::string csv;
  std::map<std::string, std::string> withIcu;     // files the import writes with ICU
  std::map<std::string, std::string> withoutIcu;  // and without it
  std::string saidBefore;                         // without ICU, before the rows
  std::string said;                               // and after them, after kMissing
};

const IcuCase kCases[] = {
    {"CountryInAnotherLanguage",  // the home country is AT
     "Name,Street,City,Zip,Country\nEva Gruber,Ring 1,Wien,1010,Österreich\nLea Huber,Gasse 2,Graz,8010,Autriche\n"
     "Bo Ek,Storgatan 1,Stockholm,111 22,Sweden\n",
     {{"EVAGRUBE.TGW", bulk_testing::labelFile({"Eva Gruber", "Ring 1", "1010 Wien", "", ""})},
      {"LEAHUBER.TGW", bulk_testing::labelFile({"Lea Huber", "Gasse 2", "8010 Graz", "", ""})},
      {"BOEK.TGW", bulk_testing::labelFile({"Bo Ek", "Storgatan 1", "111 22 Stockholm", "SWEDEN", ""})}},
     {{"EVAGRUBE.TGW", bulk_testing::labelFile({"Eva Gruber", "Ring 1", "1010 Wien", "\x99STERREICH", ""})},
      {"LEAHUBER.TGW", bulk_testing::labelFile({"Lea Huber", "Gasse 2", "8010 Graz", "AUTRICHE", ""})},
      {"BOEK.TGW", bulk_testing::labelFile({"Bo Ek", "Storgatan 1", "111 22 Stockholm", "SWEDEN", ""})}},
     "", "rows 2, 3 were read otherwise for it (countries, names with accents, capitals)\n"},
    {"NamesWithAccents",
     "Name,Street,City,Postcode,Country\nHans Müller,Hauptstr. 5,Berlin,10115,Germany\n"
     "Jürgen Groß,Ring 1,Köln,50667,DE\n",
     {{"HANSMULL.TGW", bulk_testing::labelFile({"Hans M\x81ller", "Hauptstr. 5", "10115 Berlin", "GERMANY", ""})},
      {"JURGENGR.TGW", bulk_testing::labelFile({"J\x81rgen Gro\xE1", "Ring 1", "50667 K\x94ln", "GERMANY", ""})}},
     {{"HANSMLLE.TGW", bulk_testing::labelFile({"Hans M\x81ller", "Hauptstr. 5", "10115 Berlin", "GERMANY", ""})},
      {"JRGENGRO.TGW", bulk_testing::labelFile({"J\x81rgen Gro\xE1", "Ring 1", "50667 K\x94ln", "GERMANY", ""})}},
     "", "rows 2, 3 were read otherwise for it (countries, names with accents, capitals)\n"},
    {"HeaderWithAccents",
     "Name,Straße,Ort,PLZ\nAnn Lee,Ring 1,Wien,1010\n",
     {{"ANNLEE.TGW", bulk_testing::labelFile({"Ann Lee", "Ring 1", "1010 Wien", "", ""})}},
     {{"ANNLEE.TGW", bulk_testing::labelFile({"Ann Lee", "1010 Wien", "", "", ""})}},
     "tagwell import: columns not used: \"Straße\"\n",
     "the header was read otherwise for it (countries, names with accents, capitals)\n"},
};

TEST_F(BulkTest, WithoutIcuTheRowsReadOtherwiseAreSaidOnceAndTheImportEndsWithStatus1) {
  for (const IcuCase& c : kCases) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? ", read ahead" : ", read in step"));
      bulk::ImportOptions options;
      options.readAhead = ahead;
      options.address.homeCountry = "AT";
      clearDirectory();
      const Outcome with = import(c.csv, options);
      EXPECT_EQ(with.status, 0);
      EXPECT_EQ(with.err, "");
      EXPECT_EQ(files(), c.withIcu);

      clearDirectory();
      const bulk_testing::WithoutIcu missing;
      const Outcome without = import(c.csv, options);
      EXPECT_EQ(without.status, 1);
      EXPECT_EQ(without.err, c.saidBefore + kMissing + c.said);
      EXPECT_EQ(files(), c.withoutIcu);
    }
  }
}

TEST_F(BulkTest, WithoutIcuAnImportThatNeedsNoneOfItIsTheSame) {
  const bulk_testing::WithoutIcu missing;
  bulk::ImportOptions options;
  options.address.homeCountry = "US";
  const Outcome run = import("Name,Street,City,State,Zip,Country\nAnn Lee,1 Main St,Boston,MA,02108,USA\n"
                             "Bo Ek,Storgatan 1,Stockholm,,111 22,Sweden\n", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::map<std::string, std::string> written = {
      {"ANNLEE.TGW", bulk_testing::labelFile({"Ann Lee", "1 Main St", "Boston, MA 02108", "", ""})},
      {"BOEK.TGW", bulk_testing::labelFile({"Bo Ek", "Storgatan 1", "111 22 Stockholm", "SWEDEN", ""})}};
  EXPECT_EQ(files(), written);
}

}  // namespace
