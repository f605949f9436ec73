#include "bulk/address/countries.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

#include "bulk/address/icu_library.h"
#include "bulk/address/iso_countries.h"
#include "bulk/address/postal_formats.h"
#include "bulk/address/text_folding.h"

namespace bulk {

namespace {

// The countries whose post wants the locality in capitals, which the postal formats' data set
// does not tell.
constexpr const char* kLocalityInCapitals[] = {"AU"};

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

using CountryNames = std::unordered_map<std::string, std::string>;

// Every folded name and code of every country: the codes and English names the program holds,
// and, with ICU, every name of ICU's in the languages above and in each country's own.
CountryNames namesOfCountries(const IcuLibrary* icu) {
  CountryNames names;
  for (const Alias& alias : kAliases) names[alias.folded] = alias.code;
  {
    // Without ICU the few English names with accents fold to the ASCII they hold, as a row's
    // text does; the program's own names are no row read otherwise.
    const UncountedReads own;
    for (const IsoCountry& country : isoCountries()) {
      for (const char* name : {country.code3, country.name, country.commonName, country.officialName}) {
        names.emplace(foldedWord(name), country.code);
      }
    }
  }
  if (icu == nullptr) {
    names.erase("");
    return names;
  }
  for (const IsoCountry& country : isoCountries()) {
    const std::string id = std::string("_") + country.code;
    for (const char* language : kLanguages) {
      names.emplace(foldedWord(displayCountry(*icu, id.c_str(), language)), country.code);
    }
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
  return names;
}

// The names for the ICU there is (or none), built on the first name to look up.
const CountryNames& countryNames(const IcuLibrary* icu) {
  static std::mutex guard;
  static std::map<const IcuLibrary*, CountryNames> built;
  const std::lock_guard<std::mutex> lock(guard);
  auto found = built.find(icu);
  if (found == built.end()) found = built.emplace(icu, namesOfCountries(icu)).first;
  return found->second;
}

const IsoCountry* isoCountry(std::string_view code) {
  for (const IsoCountry& country : isoCountries()) {
    if (code == country.code) return &country;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> countryCode(std::string_view written) {
  const std::string folded = foldedWord(written);
  if (folded.empty()) return std::nullopt;
  if (folded.size() == 2 && folded[0] >= 'a' && folded[0] <= 'z' && folded[1] >= 'a' && folded[1] <= 'z') {
    std::string code{static_cast<char>(folded[0] - 'a' + 'A'), static_cast<char>(folded[1] - 'a' + 'A')};
    if (code == "UK") return "GB";
    if (isoCountry(code) != nullptr) return code;
    return std::nullopt;
  }
  std::string error;
  const IcuLibrary* icu = icuLibrary(error);
  const CountryNames& names = countryNames(icu);
  const auto found = names.find(folded);
  if (found != names.end()) return found->second;
  // A name in another language, perhaps, that only ICU knows.
  if (icu == nullptr) countReadWithoutIcu();
  return std::nullopt;
}

std::optional<std::string> countryName(std::string_view code) {
  const IsoCountry* country = isoCountry(code);
  if (country == nullptr) return std::nullopt;
  // ICU's English name where ICU is there ("United States"), else the data set's.
  std::string error;
  if (const IcuLibrary* icu = icuLibrary(error)) {
    std::string name = displayCountry(*icu, ("_" + std::string(code)).c_str(), "en");
    if (!name.empty()) return name;
  }
  return std::string(country->shownName());
}

std::string_view postalFormat(std::string_view code) {
  const PostalFormat* const end = kPostalFormats + kPostalFormatCount;
  const auto before = [](const PostalFormat& format, std::string_view wanted) {
    return std::string_view(format.code) < wanted;
  };
  const PostalFormat* found = std::lower_bound(kPostalFormats, end, code, before);
  return found != end && std::string_view(found->code) == code ? found->format : kDefaultPostalFormat;
}

bool writesLocalityInCapitals(std::string_view code) {
  const auto* const end = std::end(kLocalityInCapitals);
  return std::find(std::begin(kLocalityInCapitals), end, code) != end;
}

}  // namespace bulk
