#include "bulk/address/countries.h"

#include <mutex>
#include <unordered_map>

#include "bulk/address/icu_library.h"
#include "bulk/address/text_folding.h"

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

bool isCountryCode(const char* code) {
  // ICU's list holds some codes for regions and old names too; a country has two letters.
  return code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z' && code[2] == '\0';
}

// The name of a country (a locale ID such as "_DE") in the language of `displayLocale`.
std::string displayCountry(const IcuLibrary& icu, const char* country, const char* displayLocale) {
  UChar name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = icu.uloc_getDisplayCountry(country, displayLocale, name, 128, &status);
  if (U_FAILURE(status) || length <= 0 || length > 128) return {};
  char out[512];
  int32_t bytes = 0;
  status = U_ZERO_ERROR;
  icu.u_strToUTF8(out, sizeof out, &bytes, name, length, &status);
  if (U_FAILURE(status)) return {};
  return std::string(out, static_cast<std::size_t>(bytes));
}

// Every folded name and code of every country, built once on the first name to look up.
const std::unordered_map<std::string, std::string>& countryNames() {
  static std::unordered_map<std::string, std::string> names;
  static std::once_flag built;
  std::call_once(built, [] {
    for (const Alias& alias : kAliases) names[alias.folded] = alias.code;
    std::string error;
    const IcuLibrary* icu = icuLibrary(error);
    if (icu == nullptr) return;
    for (const char* const* code = icu->uloc_getISOCountries(); *code != nullptr; ++code) {
      if (!isCountryCode(*code)) continue;
      const std::string id = std::string("_") + *code;
      names.emplace(foldedWord(icu->uloc_getISO3Country(id.c_str())), *code);
      for (const char* language : kLanguages) names.emplace(foldedWord(displayCountry(*icu, id.c_str(), language)), *code);
    }
    // Each country's name in its own languages.
    const int32_t count = icu->uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
      const char* locale = icu->uloc_getAvailable(i);
      char code[8];
      UErrorCode status = U_ZERO_ERROR;
      const int32_t length = icu->uloc_getCountry(locale, code, sizeof code, &status);
      if (U_FAILURE(status) || length != 2 || !isCountryCode(code)) continue;
      names.emplace(foldedWord(displayCountry(*icu, locale, locale)), code);
    }
    names.erase("");
  });
  return names;
}

// Whether ICU knows a two-letter code as a country's.
bool knownCode(const std::string& code) {
  std::string error;
  const IcuLibrary* icu = icuLibrary(error);
  if (icu == nullptr) return false;
  for (const char* const* known = icu->uloc_getISOCountries(); *known != nullptr; ++known) {
    if (code == *known) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> countryCode(std::string_view written) {
  const std::string folded = foldedWord(written);
  if (folded.empty()) return std::nullopt;
  if (folded.size() == 2 && folded[0] >= 'a' && folded[0] <= 'z' && folded[1] >= 'a' && folded[1] <= 'z') {
    std::string code{static_cast<char>(folded[0] - 'a' + 'A'), static_cast<char>(folded[1] - 'a' + 'A')};
    if (code == "UK") return "GB";
    if (knownCode(code)) return code;
    return std::nullopt;
  }
  const auto& names = countryNames();
  const auto found = names.find(folded);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> countryName(std::string_view code) {
  std::string error;
  const IcuLibrary* icu = icuLibrary(error);
  if (code.empty() || icu == nullptr) return std::nullopt;
  std::string name = displayCountry(*icu, ("_" + std::string(code)).c_str(), "en");
  if (name.empty()) return std::nullopt;
  return name;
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
