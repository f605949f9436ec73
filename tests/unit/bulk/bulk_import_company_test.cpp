// The company on the imported labels: from an Outlook export's Company and Department columns
// onto the labels of work addresses, and the summary's count of every label that leaves one of
// them out, with the reason.

#include "tests/unit/bulk/bulk_fixture.h"

#include "console/code_page.h"

namespace bulk_testing {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kHeader =
    "First Name,Last Name,Company,Department,Business Street,Business City,Business Postal Code,"
    "Business Country/Region,Home Street,Home City,Home Postal Code,Home Country/Region\r\n";

// Lukas Meier's business address, where the department makes a line too many; a company alone
// with a department there is room for; Ben Ott has a company and only a home address; Cleo
// Roe's company too long to stand beside her on the line they would share.
const std::string kContacts =
    kHeader +
    "Lukas,Meier,Meier Treuhand AG,Buchhaltung,\"Postfach 120\r\nBahnhofstrasse 1\",Zürich,8001,Switzerland,,,,\r\n"
    ",,ACME,Einkauf,Str. 1,Berlin,10115,Germany,,,,\r\n"
    "Ben,Ott,Ott & Co,,,,,,Weg 2,Bonn,53111,Germany\r\n"
    "Cleo,Roe," + std::string(250, 'C') + ",,\"1 High St\r\nFlat 2\",London,SW1A 1AA,United Kingdom,,,,\r\n";

TEST_F(BulkTest, TheCompanyGoesOnAWorkAddressAndTheSummarySaysWhereItIsLeftOut) {
  bulk::ImportOptions options;
  options.address = {bulk::AddressChoice::Work, "DE"};
  const Outcome run = import(kContacts, options);
  EXPECT_EQ(run.status, bulk::kAllImported) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "4 labels written (1 without the department to keep four lines, 1 without the company on a home address, "
            "1 without the company that would take the addressee's line over 255 bytes), 0 rows refused\n");
  EXPECT_EQ(files(),
            (Files{{"LUKASMEI.TGW", label({"Lukas Meier", "Meier Treuhand AG", "Postfach 120, Bahnhofstrasse 1",
                                             "8001 Zürich, SWITZERLAND", ""})},
                   {"ACME.TGW", label({"ACME", "Einkauf", "Str. 1", "10115 Berlin", ""})},
                   {"BENOTT.TGW", label({"Ben Ott", "Weg 2", "53111 Bonn", "", ""})},
                   {"CLEOROE.TGW",
                    label({"Cleo Roe", "1 High St, Flat 2", "London", "SW1A 1AA, UNITED KINGDOM", ""})}}));
}

// A template that gives the line the company would take leaves the company out, and says so.
TEST_F(BulkTest, ATemplateOnTheCompanysLineLeavesItOutAndSaysSo) {
  bulk::ImportOptions options;
  options.address = {bulk::AddressChoice::Work, "DE"};
  options.lineTemplates[1] = "{Department}";
  const Outcome run = import(kHeader + ",,ACME,Einkauf,Str. 1,Berlin,10115,Germany,,,,\r\n" +
                                 "Ada,Lutz,Lutz GmbH,,Weg 3,Köln,50667,Germany,,,,\r\n",
                             options);
  EXPECT_EQ(run.status, bulk::kAllImported) << run.err;
  EXPECT_EQ(run.out,
            "2 labels written (1 without the company, as the line it would take is given otherwise), 0 rows refused\n");
  EXPECT_EQ(files(), (Files{{"ACME.TGW", label({"ACME", "Einkauf", "Str. 1", "10115 Berlin", ""})},
                            {"ADALUTZ.TGW", label({"Ada Lutz", "", "Weg 3", "50667 Köln", ""})}}));
}

}  // namespace
}  // namespace bulk_testing
