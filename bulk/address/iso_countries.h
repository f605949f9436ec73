#pragma once
// The countries of ISO 3166: their two- and three-letter codes and their names in English, from
// the data set of Debian's iso-codes package, made into this table when the program is built,
// so that codes and English names are known with or without ICU (which adds every country's
// name in other languages).

#include <span>

namespace bulk {

struct IsoCountry {
  const char* code;          // two letters, in capitals
  const char* code3;         // three letters
  const char* name;          // the short name in English, UTF-8 ("Korea, Republic of")
  const char* commonName;    // the name in common use where it differs ("South Korea"); else empty
  const char* officialName;  // the official name where the data set gives one; else empty

  // The name a label shows.
  const char* shownName() const { return *commonName != '\0' ? commonName : name; }
};

std::span<const IsoCountry> isoCountries();

}  // namespace bulk
