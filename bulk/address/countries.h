#pragma once
// Countries as address books write them and as the post reads them: a name in English or in
// the country's own language (and the common European ones), an ISO 3166 code of two or
// three letters, or a common short form (USA, UK); the codes and English names from the
// program's own table (iso_countries.h), the names in other languages through ICU's, and
// only those missing where ICU is (counted as read without it, icu_library.h); and the one
// table of how each country orders the locality of an address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bulk {

// The ISO 3166 two-letter code (in capitals) of a country as written, or nothing.
std::optional<std::string> countryCode(std::string_view written);

// The English name of the country a two-letter code stands for, or nothing for no country.
std::optional<std::string> countryName(std::string_view code);

// How the locality of an address is written.
enum class LocalityOrder : std::uint8_t {
  CityRegionPostcode,          // Springfield IL 62704
  CapitalCityRegionPostcode,   // BONDI NSW 2026
  PostcodeCity,                // 10115 Berlin
  PostcodeCityRegion,          // 00184 Roma RM
  TownLineThenPostcodeLine,    // London / SW1A 1AA
};

// The order of a country (two-letter code); PostcodeCity for one not in the table.
LocalityOrder localityOrder(std::string_view code);

// Whether the country's post writes the region (state, province) on the label: the ones of
// the table that do, and every country not in the table (nothing is left out unknowingly).
bool writesRegion(std::string_view code);

}  // namespace bulk
