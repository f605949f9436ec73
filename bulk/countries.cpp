#include "bulk/countries.h"

#include <langinfo.h>
#include <locale.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <mutex>
#include <unordered_map>

#include "bulk/text_folding.h"

namespace bulk {

namespace {

struct PostalCountry {
  const char* code;
  LocalityOrder order;
  bool region;  // the region is written
};

// Each country's locality as its post asks for it. A country missing here writes
// "postcode city" and its region after.
constexpr PostalCountry kPostalCountries[] = {
    {"US", LocalityOrder::CityRegionPostcode, true},
    {"CA", LocalityOrder::CityRegionPostcode, true},
    {"AU", LocalityOrder::CapitalCityRegionPostcode, true},
    {"DE", LocalityOrder::PostcodeCity, false},
    {"FR", LocalityOrder::PostcodeCity, false},
    {"AT", LocalityOrder::PostcodeCity, false},
    {"CH", LocalityOrder::PostcodeCity, false},
    {"LI", LocalityOrder::PostcodeCity, false},
    {"BE", LocalityOrder::PostcodeCity, false},
    {"NL", LocalityOrder::PostcodeCity, false},
    {"LU", LocalityOrder::PostcodeCity, false},
    {"DK", LocalityOrder::PostcodeCity, false},
    {"SE", LocalityOrder::PostcodeCity, false},
    {"NO", LocalityOrder::PostcodeCity, false},
    {"FI", LocalityOrder::PostcodeCity, false},
    {"IS", LocalityOrder::PostcodeCity, false},
    {"PL", LocalityOrder::PostcodeCity, false},
    {"ES", LocalityOrder::PostcodeCity, false},
    {"PT", LocalityOrder::PostcodeCity, false},
    {"IT", LocalityOrder::PostcodeCityRegion, true},
    {"GB", LocalityOrder::TownLineThenPostcodeLine, false},
    {"IE", LocalityOrder::TownLineThenPostcodeLine, true},
};

const PostalCountry* postalCountry(std::string_view code) {
  for (const PostalCountry& country : kPostalCountries) {
    if (code == country.code) return &country;
  }
  return nullptr;
}

// Forms address books write that are no country's name in ICU: short forms and the parts of
// the United Kingdom.
struct Alias {
  const char* folded;
  const char* code;
};
constexpr Alias kAliases[] = {
    {"usa", "US"},          {"unitedstatesofamerica", "US"}, {"america", "US"},   {"uk", "GB"},
    {"greatbritain", "GB"}, {"england", "GB"},               {"scotland", "GB"}, {"wales", "GB"},
    {"northernireland", "GB"}, {"holland", "NL"},            {"eire", "IE"},
};

// The languages, beside each country's own, whose names of countries are recognised: those
// an address list in Europe or America is likely written in.
constexpr const char* kLanguages[] = {"en", "de", "fr", "es", "it", "nl", "pt", "sv", "da", "nb", "nn", "fi", "is",
                                      "pl", "cs", "sk", "hu", "ro", "el", "tr", "et", "lv", "lt", "sl", "hr", "ga",
                                      "ca"};

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isCountryCode(const char* code) {
  // ICU's list holds some codes for regions and old names too; a country has two letters.
  return code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z' && code[2] == '\0';
}

// Every folded name and code of every country, built once on the first name to look up.
const std::unordered_map<std::string, std::string>& countryNames() {
  static std::unordered_map<std::string, std::string> names;
  static std::once_flag built;
  std::call_once(built, [] {
    for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
      if (!isCountryCode(*code)) continue;
      const icu::Locale country("", *code);
      names.emplace(foldedWord(country.getISO3Country()), *code);
      for (const char* language : kLanguages) {
        icu::UnicodeString name;
        country.getDisplayCountry(icu::Locale(language), name);
        names.emplace(foldedWord(utf8(name)), *code);
      }
    }
    // Each country's name in its own languages.
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
      const char* code = locales[i].getCountry();
      if (!isCountryCode(code)) continue;
      icu::UnicodeString name;
      locales[i].getDisplayCountry(locales[i], name);
      names.emplace(foldedWord(utf8(name)), code);
    }
    for (const Alias& alias : kAliases) names[alias.folded] = alias.code;
    names.erase("");
  });
  return names;
}

}  // namespace

std::optional<std::string> countryCode(std::string_view written) {
  const std::string folded = foldedWord(written);
  if (folded.empty()) return std::nullopt;
  if (folded.size() == 2 && folded[0] >= 'a' && folded[0] <= 'z' && folded[1] >= 'a' && folded[1] <= 'z') {
    std::string code{static_cast<char>(folded[0] - 'a' + 'A'), static_cast<char>(folded[1] - 'a' + 'A')};
    if (code == "UK") return "GB";
    for (const char* const* known = icu::Locale::getISOCountries(); *known != nullptr; ++known) {
      if (code == *known) return code;
    }
    return std::nullopt;
  }
  const auto& names = countryNames();
  const auto found = names.find(folded);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> countryName(std::string_view code) {
  if (code.empty()) return std::nullopt;
  icu::UnicodeString name;
  icu::Locale("", std::string(code).c_str()).getDisplayCountry(icu::Locale::getEnglish(), name);
  return utf8(name);
}

std::string localeCountry() {
  const locale_t address = newlocale(LC_ADDRESS_MASK, "", static_cast<locale_t>(nullptr));
  if (address == static_cast<locale_t>(nullptr)) return {};
  std::string code = nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, address);
  freelocale(address);
  if (code.size() != 2) return {};
  return code;
}

LocalityOrder localityOrder(std::string_view code) {
  const PostalCountry* country = postalCountry(code);
  return country != nullptr ? country->order : LocalityOrder::PostcodeCity;
}

bool writesRegion(std::string_view code) {
  const PostalCountry* country = postalCountry(code);
  return country == nullptr || country->region;
}

}  // namespace bulk
