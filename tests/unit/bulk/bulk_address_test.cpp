// The address builder on its own: the locality in each country's order, the country line,
// the joining of an address that needs more than four lines, the addressee and the phone;
// and the country names address books write.

#include <gtest/gtest.h>

#include "bulk/address/address_builder.h"
#include "bulk/address/countries.h"
#include "bulk/address/text_folding.h"
#include "tests/unit/bulk/without_icu.h"

namespace {

using bulk::AddressOptions;
using bulk::Contact;
using bulk::PostalAddress;

struct OrderCase {
  const char* name;
  PostalAddress address;
  std::vector<std::string> lines;  // after the addressee "A"
};

PostalAddress at(std::string street, std::string city, std::string region, std::string postcode, std::string country) {
  PostalAddress address;
  address.street = std::move(street);
  address.locality = std::move(city);
  address.region = std::move(region);
  address.postcode = std::move(postcode);
  address.country = std::move(country);
  return address;
}

// Every country of the postal table, with the home country "ZZ" (none of them), so that each
// country line is written.
const OrderCase kOrders[] = {
    {"UnitedStates", at("1 Main St", "Springfield", "IL", "62704", "US"), {"1 Main St", "Springfield IL 62704", "UNITED STATES"}},
    {"Canada", at("1 Rue", "Montréal", "QC", "H2X 1Y4", "CA"), {"1 Rue", "Montréal QC H2X 1Y4", "CANADA"}},
    {"Australia", at("1 George St", "Bondi", "NSW", "2026", "AU"), {"1 George St", "BONDI NSW 2026", "AUSTRALIA"}},
    {"Germany", at("Str. 1", "Berlin", "Berlin", "10115", "DE"), {"Str. 1", "10115 Berlin", "GERMANY"}},
    {"France", at("1 rue", "Paris", "IDF", "75002", "FR"), {"1 rue", "75002 Paris", "FRANCE"}},
    {"Austria", at("Ring 1", "Wien", "", "1010", "AT"), {"Ring 1", "1010 Wien", "AUSTRIA"}},
    {"Switzerland", at("Weg 1", "Zürich", "ZH", "8001", "CH"), {"Weg 1", "8001 Zürich", "SWITZERLAND"}},
    {"Belgium", at("Rue 1", "Bruxelles", "", "1000", "BE"), {"Rue 1", "1000 Bruxelles", "BELGIUM"}},
    {"Netherlands", at("Damrak 1", "Amsterdam", "NH", "1012 LG", "NL"), {"Damrak 1", "1012 LG Amsterdam", "NETHERLANDS"}},
    {"Luxembourg", at("Rue 1", "Luxembourg", "", "L-1111", "LU"), {"Rue 1", "L-1111 Luxembourg", "LUXEMBOURG"}},
    {"Denmark", at("Gade 1", "København", "", "1050", "DK"), {"Gade 1", "1050 København", "DENMARK"}},
    {"Sweden", at("Gatan 1", "Stockholm", "", "111 51", "SE"), {"Gatan 1", "111 51 Stockholm", "SWEDEN"}},
    {"Norway", at("Gate 1", "Oslo", "", "0150", "NO"), {"Gate 1", "0150 Oslo", "NORWAY"}},
    {"Finland", at("Katu 1", "Helsinki", "", "00100", "FI"), {"Katu 1", "00100 Helsinki", "FINLAND"}},
    {"Iceland", at("Gata 1", "Reykjavík", "", "101", "IS"), {"Gata 1", "101 Reykjavík", "ICELAND"}},
    {"Poland", at("ul. 1", "Warszawa", "", "00-001", "PL"), {"ul. 1", "00-001 Warszawa", "POLAND"}},
    {"Spain", at("Calle 1", "Madrid", "Madrid", "28013", "ES"), {"Calle 1", "28013 Madrid", "SPAIN"}},
    {"Portugal", at("Rua 1", "Lisboa", "", "1100-148", "PT"), {"Rua 1", "1100-148 Lisboa", "PORTUGAL"}},
    {"ItalyWithItsProvince", at("Via 1", "Roma", "RM", "00184", "IT"), {"Via 1", "00184 Roma RM", "ITALY"}},
    {"UnitedKingdomTownAndPostcodeOnTheirOwn", at("1 High St", "London", "", "SW1A 1AA", "GB"),
     {"1 High St", "London", "SW1A 1AA, UNITED KINGDOM"}},
    {"IrelandTownAndEircodeOnTheirOwn", at("1 Main St", "Dublin", "", "D02 X285", "IE"), {"1 Main St", "Dublin", "D02 X285, IRELAND"}},
    {"NotInTheTablePostcodeThenCity", at("1 Rua", "Rio de Janeiro", "RJ", "20040-020", "BR"),
     {"1 Rua", "20040-020 Rio de Janeiro RJ", "BRAZIL"}},
    {"ACountryNotKnownIsWrittenAsGiven", at("1 Road", "Town", "", "123", "Atlantis"), {"1 Road", "123 Town", "ATLANTIS"}},
};

class PostalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PostalOrder, LocalityInTheCountrysOrderAndTheCountryInCapitals) {
  Contact contact;
  contact.formattedName = "A";
  contact.home = GetParam().address;
  const bulk::BuiltAddress built = bulk::buildAddress(contact, AddressOptions{bulk::AddressChoice::Home, "ZZ"});
  std::vector<std::string> expected{"A"};
  for (const std::string& line : GetParam().lines) expected.push_back(line);
  EXPECT_EQ(built.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Countries, PostalOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PostalOrder, TheHomeCountryIsNotWrittenAndGivesTheOrderOfAnAddressWithoutOne) {
  Contact contact;
  contact.formattedName = "A";
  contact.home = at("Str. 1", "Berlin", "", "10115", "Deutschland");
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "DE"}).lines,
            (std::vector<std::string>{"A", "Str. 1", "10115 Berlin"}));
  contact.home.country.clear();
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "DE"}).lines,
            (std::vector<std::string>{"A", "Str. 1", "10115 Berlin"}));
  // With no home country either, a state marks the North American order.
  contact.home = at("1 Main St", "Springfield", "IL", "62704", "");
  EXPECT_EQ(bulk::buildAddress(contact, {}).lines, (std::vector<std::string>{"A", "1 Main St", "Springfield IL 62704"}));
  contact.home = at("1 Main St", "Springfield", "", "62704", "");
  EXPECT_EQ(bulk::buildAddress(contact, {}).lines, (std::vector<std::string>{"A", "1 Main St", "62704 Springfield"}));
}

TEST(PostalOrder, MoreThanFourLinesAreJoinedInTurn) {
  Contact contact;
  contact.formattedName = "A";
  contact.home = at("1 High St", "London", "", "SW1A 1AA", "GB");
  contact.home.extended = "Flat 2";
  // Six parts: the country beside the postcode, then the street lines on one.
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "US"}).lines,
            (std::vector<std::string>{"A", "1 High St, Flat 2", "London", "SW1A 1AA, UNITED KINGDOM"}));
  // Five parts and no country line: the street lines on one.
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "GB"}).lines,
            (std::vector<std::string>{"A", "1 High St, Flat 2", "London", "SW1A 1AA"}));
  // Four parts: each on its line.
  contact.formattedName.clear();
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "GB"}).lines,
            (std::vector<std::string>{"1 High St", "Flat 2", "London", "SW1A 1AA"}));
  contact.formattedName = "A";
  contact.home.street = "1 High St\nBuilding 4";
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "GB"}).lines,
            (std::vector<std::string>{"A", "1 High St, Building 4, Flat 2", "London", "SW1A 1AA"}));
  contact.home.poBox = "12";
  contact.home.country = "UK";
  EXPECT_EQ(bulk::buildAddress(contact, {bulk::AddressChoice::Home, "FR"}).lines,
            (std::vector<std::string>{"A", "1 High St, Building 4, Flat 2, PO Box 12", "London", "SW1A 1AA, UNITED KINGDOM"}));
}

TEST(Addressee, FormattedNameThenTheNamesPartsThenTheOrganisation) {
  Contact contact;
  contact.organization = "ACME";
  EXPECT_EQ(bulk::addresseeOf(contact), "ACME");
  contact.given = "Ann";
  contact.family = "Lee";
  contact.prefix = "Dr.";
  contact.suffix = "PhD";
  contact.middle = " ";
  EXPECT_EQ(bulk::addresseeOf(contact), "Dr. Ann Lee PhD");
  contact.formattedName = "Ann Lee-Smith";
  EXPECT_EQ(bulk::addresseeOf(contact), "Ann Lee-Smith");
}

TEST(Phone, ThePrimaryThenMobileHomeWork) {
  Contact contact;
  EXPECT_EQ(bulk::chosenPhone(contact), "");
  contact.phones = {{bulk::PhoneKind::Work, false, "3"}, {bulk::PhoneKind::Home, false, "2"}};
  EXPECT_EQ(bulk::chosenPhone(contact), "2");
  contact.phones.push_back({bulk::PhoneKind::Mobile, false, "1"});
  EXPECT_EQ(bulk::chosenPhone(contact), "1");
  contact.phones.push_back({bulk::PhoneKind::Other, true, "0"});
  EXPECT_EQ(bulk::chosenPhone(contact), "0");
}

TEST(ChosenAddress, HomeOrWorkOrTheOnlyOneThereIs) {
  Contact contact;
  contact.work.locality = "W";
  EXPECT_EQ(bulk::chosenAddress(contact, bulk::AddressChoice::Home).locality, "W");
  contact.home.locality = "H";
  EXPECT_EQ(bulk::chosenAddress(contact, bulk::AddressChoice::Home).locality, "H");
  EXPECT_EQ(bulk::chosenAddress(contact, bulk::AddressChoice::Work).locality, "W");
}

TEST(CountryNames, AsAddressBooksWriteThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"Germany", "DE"},       {"Deutschland", "DE"},   {"Allemagne", "DE"},   {"DE", "DE"},
      {"deu", "DE"},           {"USA", "US"},           {"U.S.A.", "US"},      {"United States of America", "US"},
      {"United States", "US"}, {"UK", "GB"},            {"Great Britain", "GB"}, {"Österreich", "AT"},
      {"OSTERREICH", "AT"},    {"España", "ES"},        {"Schweiz", "CH"},     {"Suisse", "CH"},
      {"Svizzera", "CH"},      {"Nederland", "NL"},     {"Sverige", "SE"},     {"Polska", "PL"},
      {"Italia", "IT"},        {"  france ", "FR"},     {"Éire", "IE"},
  };
  for (const auto& [written, code] : cases) EXPECT_EQ(bulk::countryCode(written), std::optional<std::string>(code)) << written;
  for (const char* unknown : {"Atlantis", "", "XX", "Narnia Republic"}) EXPECT_EQ(bulk::countryCode(unknown), std::nullopt) << unknown;
}

// Without ICU the codes and the English names are still known, from the program's own table;
// what only ICU reads (a name in another language, letters with accents) is counted as read
// otherwise, and nothing else is. ICU, back, reads them all again.
TEST(CountryNames, WithoutIcuCodesAndEnglishNamesStayKnownAndTheRestIsCounted) {
  struct Case {
    const char* written;
    std::optional<std::string> code;
    bool counted;  // as read otherwise for want of ICU
  };
  const Case cases[] = {
      {"DE", "DE", false},          {"deu", "DE", false},           {"Germany", "DE", false},
      {"USA", "US", false},         {"United States", "US", false}, {"U.K.", "GB", false},
      {"Italy", "IT", false},       {"xx", std::nullopt, false},    {"Allemagne", std::nullopt, true},
      {"Italie", std::nullopt, true}, {"Österreich", std::nullopt, true}, {"Curaçao", "CW", true},
  };
  {
    const bulk_testing::WithoutIcu missing;
    std::string why;
    ASSERT_EQ(bulk::icuLibrary(why), nullptr);
    EXPECT_EQ(why, "libicuuc-absent.so.0 cannot be loaded (libicuuc-absent.so.0: cannot open shared object file: No "
                   "such file or directory)");
    for (const Case& c : cases) {
      const std::size_t before = bulk::readsWithoutIcu();
      EXPECT_EQ(bulk::countryCode(c.written), c.code) << c.written;
      EXPECT_EQ(bulk::readsWithoutIcu() != before, c.counted) << c.written;
    }
    EXPECT_EQ(bulk::countryName("IT"), "Italy");
    const std::size_t before = bulk::readsWithoutIcu();
    EXPECT_EQ(bulk::inCapitals("Roma"), "ROMA");
    EXPECT_EQ(bulk::foldedWord("Hans Mueller"), "hansmueller");
    EXPECT_EQ(bulk::readsWithoutIcu(), before) << "ASCII needs no ICU";
    EXPECT_EQ(bulk::foldedWord("Müller"), "mller");
    EXPECT_EQ(bulk::readsWithoutIcu(), before + 1);
  }
  const std::size_t before = bulk::readsWithoutIcu();
  EXPECT_EQ(bulk::countryCode("Allemagne"), "DE");
  EXPECT_EQ(bulk::foldedWord("Müller"), "muller");
  EXPECT_EQ(bulk::readsWithoutIcu(), before);
}

}  // namespace
