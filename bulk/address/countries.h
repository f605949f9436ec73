#pragma once
// Countries as address books write them and as the post reads them: a name in English or in
// the country's own language (and the common European ones), an ISO 3166 code of two or
// three letters, or a common short form (USA, UK); the codes and English names from the
// program's own table (iso_countries.h), the names in other languages through ICU's, and
// only those missing where ICU is (counted as read without it, icu_library.h); and how each
// country's post orders an address, from the table generated from a maintained data set.

#include <optional>
#include <string>
#include <string_view>

namespace bulk {

// The ISO 3166 two-letter code (in capitals) of a country as written, or nothing.
std::optional<std::string> countryCode(std::string_view written);

// The English name of the country a two-letter code stands for, or nothing for no country.
std::optional<std::string> countryName(std::string_view code);

// How the country's post orders the lines of an address and the parts on each line, as the
// table generated from the OpenCage address-formatting templates has it (postal_formats.h); the
// table's default for a code it does not hold.
std::string_view postalFormat(std::string_view code);

// Whether the country's post asks for the locality in capitals (Australia Post's BONDI NSW
// 2026), which the templates do not say.
bool writesLocalityInCapitals(std::string_view code);

}  // namespace bulk
