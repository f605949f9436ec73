// The address builder on its own: the locality in each country's order, the country line,
// the joining of an address that needs more than four lines, the addressee and the phone;
// and the country names address books write.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "bulk/address/address_builder.h"
#include "bulk/address/countries.h"
#include "bulk/address/iso_countries.h"
#include "bulk/address/postal_formats.h"
#include "bulk/address/text_folding.h"
#include "label/label_fields.h"
#include "tests/unit/bulk/without_icu.h"

namespace {

using bulk::AddressOptions;
using bulk::Contact;
using bulk::PostalAddress;

struct OrderCase {
  const char* name;
  PostalAddress address;
  std::vector<std::string> lines;  // the whole label, the addressee "A" wherever the country writes it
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

// Countries as their posts write them (the table generated from the OpenCage templates), with
// the home country "ZZ" (none of them), so that each country line is written; the reason of
// each post where the order is not "postcode town".
const OrderCase kOrders[] = {
    // USPS and Canada Post: town, state or province and ZIP or postal code on one line; the
    // templates write a comma after the town.
    {"UnitedStates", at("1 Main St", "Springfield", "IL", "62704", "US"), {"A", "1 Main St", "Springfield, IL 62704", "UNITED STATES"}},
    {"Canada", at("1 Rue", "Montréal", "QC", "H2X 1Y4", "CA"), {"A", "1 Rue", "Montréal, QC H2X 1Y4", "CANADA"}},
    // Australia Post: the locality in capitals, then the state and the postcode.
    {"Australia", at("1 George St", "Bondi", "NSW", "2026", "AU"), {"A", "1 George St", "BONDI NSW 2026", "AUSTRALIA"}},
    // Deutsche Post and most of Europe: postcode and town, no region.
    {"Germany", at("Str. 1", "Berlin", "Berlin", "10115", "DE"), {"A", "Str. 1", "10115 Berlin", "GERMANY"}},
    {"France", at("1 rue", "Paris", "IDF", "75002", "FR"), {"A", "1 rue", "75002 Paris", "FRANCE"}},
    {"Austria", at("Ring 1", "Wien", "", "1010", "AT"), {"A", "Ring 1", "1010 Wien", "AUSTRIA"}},
    {"Switzerland", at("Weg 1", "Zürich", "ZH", "8001", "CH"), {"A", "Weg 1", "8001 Zürich", "SWITZERLAND"}},
    {"Netherlands", at("Damrak 1", "Amsterdam", "NH", "1012 LG", "NL"), {"A", "Damrak 1", "1012 LG Amsterdam", "NETHERLANDS"}},
    {"Sweden", at("Gatan 1", "Stockholm", "", "111 51", "SE"), {"A", "Gatan 1", "111 51 Stockholm", "SWEDEN"}},
    {"Poland", at("ul. 1", "Warszawa", "", "00-001", "PL"), {"A", "ul. 1", "00-001 Warszawa", "POLAND"}},
    {"Spain", at("Calle 1", "Madrid", "Madrid", "28013", "ES"), {"A", "Calle 1", "28013 Madrid", "SPAIN"}},
    // Poste Italiane: the province's code after the town.
    {"ItalyWithItsProvince", at("Via 1", "Roma", "RM", "00184", "IT"), {"A", "Via 1", "00184 Roma RM", "ITALY"}},
    // Royal Mail and An Post: the town, then the postcode on a line of its own.
    {"UnitedKingdomTownAndPostcodeOnTheirOwn", at("1 High St", "London", "", "SW1A 1AA", "GB"),
     {"A", "1 High St", "London", "SW1A 1AA, UNITED KINGDOM"}},
    {"IrelandTownAndEircodeOnTheirOwn", at("1 Main St", "Dublin", "", "D02 X285", "IE"),
     {"A", "1 Main St", "Dublin", "D02 X285, IRELAND"}},
    // Japan Post in Latin letters: ward, prefecture and postcode on one line.
    {"JapanWardPrefectureThenPostcode", at("1-2-3 Jingumae", "Shibuya-ku", "Tokyo", "150-0002", "JP"),
     {"A", "1-2-3 Jingumae", "Shibuya-ku, Tokyo 150-0002", "JAPAN"}},
    // India Post: the town and its PIN, the state on the next line.
    {"IndiaTownAndPinThenTheState", at("12 Marine Drive", "Mumbai", "Maharashtra", "400020", "IN"),
     {"A", "12 Marine Drive", "Mumbai - 400020", "Maharashtra, INDIA"}},
    // Correios: the town and the state's code, the CEP on a line of its own.
    {"BrazilTownAndStateThenTheCep", at("Rua 1", "Rio de Janeiro", "RJ", "20040-020", "BR"),
     {"A", "Rua 1", "Rio de Janeiro - RJ", "20040-020, BRAZIL"}},
    // China Post and Korea Post: from the largest part to the addressee.
    {"ChinaFromThePostcodeToTheAddressee", at("1 Chang'an Avenue", "Dongcheng", "Beijing", "100006", "CN"),
     {"100006 CHINA, Beijing", "Dongcheng", "1 Chang'an Avenue", "A"}},
    {"KoreaFromTheCountryToThePostcode", at("123 Teheran-ro", "Gangnam-gu", "Seoul", "06236", "KR"),
     {"SOUTH KOREA", "Seoul Gangnam-gu 123 Teheran-ro", "A", "06236"}},
    {"ACountryNotKnownIsWrittenAsGiven", at("1 Road", "Town", "", "123", "Atlantis"), {"A", "1 Road", "123 Town", "ATLANTIS"}},
    // With a state or province and no country known, as North America writes it.
    {"ACountryNotKnownWithARegion", at("1 Road", "Town", "North", "123", "Atlantis"),
     {"A", "1 Road", "Town, North 123", "ATLANTIS"}},
};

class PostalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PostalOrder, LocalityInTheCountrysOrderAndTheCountryInCapitals) {
  Contact contact;
  contact.formattedName = "A";
  contact.home = GetParam().address;
  const bulk::BuiltAddress built = bulk::buildAddress(contact, AddressOptions{bulk::AddressChoice::Home, "ZZ"});
  EXPECT_EQ(built.lines, GetParam().lines);
  EXPECT_EQ(built.addressee, "A");
}

INSTANTIATE_TEST_SUITE_P(Countries, PostalOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// The table as the program reads it: every country of ISO 3166 there is a format for, each
// with every part a label needs.
TEST(PostalOrder, EveryCountryHasAFormatWithEveryPart) {
  const std::span<const bulk::PostalFormat> table(bulk::kPostalFormats, bulk::kPostalFormatCount);
  for (const bulk::IsoCountry& country : bulk::isoCountries()) {
    const std::string_view format = bulk::postalFormat(country.code);
    const auto held = std::find_if(table.begin(), table.end(), [&](const bulk::PostalFormat& f) {
      return std::string_view(f.code) == country.code;
    });
    ASSERT_NE(held, table.end()) << country.code << " is not in the data set";
    EXPECT_EQ(format.data(), held->format) << country.code;
    for (const char* part : {"{name}", "{company}", "{street}", "{city}", "{postcode}", "{country}"}) {
      EXPECT_NE(format.find(part), std::string_view::npos) << country.code << " has no " << part;
    }
  }
  EXPECT_EQ(bulk::postalFormat("ZZ").data(), bulk::kDefaultPostalFormat);
  EXPECT_EQ(bulk::postalFormat("").data(), bulk::kDefaultPostalFormat);
}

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
  EXPECT_EQ(bulk::buildAddress(contact, {}).lines, (std::vector<std::string>{"A", "1 Main St", "Springfield, IL 62704"}));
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

// The company on the label: after the person on any address but a home one, once for a company
// alone, its department under it; kept within four lines by leaving the department out, then
// joining the person and the company, where the country's other lines are already joined; and
// why either is left out where it is.
struct CompanyCase {
  const char* name;
  const char* person;
  std::string company;
  const char* department;
  PostalAddress Contact::*address;
  PostalAddress at;
  std::string homeCountry;
  std::vector<std::string> lines;
  bulk::CompanyLeftOut leftOut = bulk::CompanyLeftOut::No;
  bool departmentLeftOut = false;
};

PostalAddress withFlat(PostalAddress address) {
  address.extended = "Flat 2";
  return address;
}

const PostalAddress kBerlin = at("Str. 1", "Berlin", "", "10115", "DE");
const PostalAddress kLondon = withFlat(at("1 High St", "London", "", "SW1A 1AA", "GB"));
const PostalAddress kZurich = at("Postfach 120\nBahnhofstrasse 1", "Zürich", "", "8001", "CH");
const std::string kLongCompany(label::kLongestField - std::string("Ann Lee, ").size() + 1, 'C');
const PostalAddress kBeijing = at("1 Chang'an Avenue", "Dongcheng", "Beijing", "100006", "CN");

const CompanyCase kCompanies[] = {
    {"AWorkAddressInSwitzerlandKeepsTheCompanyAndJoinsTheStreets", "Lukas Meier", "Meier Treuhand AG", "",
     &Contact::work, kZurich, "DE",
     {"Lukas Meier", "Meier Treuhand AG", "Postfach 120, Bahnhofstrasse 1", "8001 Zürich, SWITZERLAND"}},
    {"TheDepartmentIsLeftOutBeforeThePersonAndCompanyAreJoined", "Lukas Meier", "Meier Treuhand AG", "Buchhaltung",
     &Contact::work, kZurich, "DE",
     {"Lukas Meier", "Meier Treuhand AG", "Postfach 120, Bahnhofstrasse 1", "8001 Zürich, SWITZERLAND"},
     bulk::CompanyLeftOut::No, true},
    {"TheDepartmentUnderTheCompanyWhereThereIsRoom", "", "ACME", "Einkauf", &Contact::work, kBerlin, "DE",
     {"ACME", "Einkauf", "Str. 1", "10115 Berlin"}},
    {"AnAddressTypedNeitherWayIsNoHomeOne", "Ann Lee", "ACME", "", &Contact::other, kBerlin, "DE",
     {"Ann Lee", "ACME", "Str. 1", "10115 Berlin"}},
    {"AHomeAddressHasNoCompanyNorDepartment", "Ann Lee", "ACME", "Einkauf", &Contact::home, kBerlin, "DE",
     {"Ann Lee", "Str. 1", "10115 Berlin"}, bulk::CompanyLeftOut::HomeAddress},
    {"ACompanyAloneIsTheAddressee", "", "ACME", "", &Contact::home, kBerlin, "DE", {"ACME", "Str. 1", "10115 Berlin"}},
    {"ACompanyNamedAsItsAddresseeIsWrittenOnce", "Nordwind GmbH", "NORDWIND GMBH", "", &Contact::work, kBerlin, "DE",
     {"Nordwind GmbH", "Str. 1", "10115 Berlin"}},
    // Seven lines: the country beside the postcode, the street lines on one, then the person and
    // the company on one.
    {"PersonAndCompanyJoinedWhenNothingElseIsLeftToJoin", "Ann Lee", "ACME", "", &Contact::work, kLondon, "US",
     {"Ann Lee, ACME", "1 High St, Flat 2", "London", "SW1A 1AA, UNITED KINGDOM"}},
    // China Post writes the company before the addressee, and they are joined in that order.
    {"ChinaJoinsTheCompanyAndThenThePerson", "Li Wei", "ACME Ltd", "Sales", &Contact::work, kBeijing, "US",
     {"100006 CHINA, Beijing", "Dongcheng", "1 Chang'an Avenue", "ACME Ltd, Li Wei"}, bulk::CompanyLeftOut::No, true},
    // "Ann Lee, " and the company: a label line's 255 bytes at most.
    {"ACompanyThatJustFitsBesideThePersonIsJoined", "Ann Lee", kLongCompany.substr(1), "", &Contact::work, kLondon, "US",
     {"Ann Lee, " + kLongCompany.substr(1), "1 High St, Flat 2", "London", "SW1A 1AA, UNITED KINGDOM"}},
    {"ACompanyTooLongBesideThePersonIsLeftOut", "Ann Lee", kLongCompany, "", &Contact::work, kLondon, "US",
     {"Ann Lee", "1 High St, Flat 2", "London", "SW1A 1AA, UNITED KINGDOM"}, bulk::CompanyLeftOut::TooLong},
};

class CompanyOnTheLabel : public ::testing::TestWithParam<CompanyCase> {};

TEST_P(CompanyOnTheLabel, AfterThePersonOnAnAddressButAHomeOne) {
  const CompanyCase& c = GetParam();
  Contact contact;
  contact.formattedName = c.person;
  contact.organization = c.company;
  contact.department = c.department;
  contact.*c.address = c.at;
  const bulk::BuiltAddress built = bulk::buildAddress(contact, {bulk::AddressChoice::Work, c.homeCountry});
  EXPECT_EQ(built.lines, c.lines);
  EXPECT_EQ(built.companyLeftOut, c.leftOut);
  EXPECT_EQ(built.departmentLeftOut, c.departmentLeftOut);
  EXPECT_EQ(built.addressee, c.person[0] != '\0' ? c.person : c.company);
}

INSTANTIATE_TEST_SUITE_P(Companies, CompanyOnTheLabel, ::testing::ValuesIn(kCompanies),
                         [](const auto& info) { return std::string(info.param.name); });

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
