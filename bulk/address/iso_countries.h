#pragma once
// The countries of ISO 3166: their two- and three-letter codes and their names in English, held
// by the program itself, so that codes and English names are known with or without ICU (which
// adds every country's name in other languages).

#include <span>

namespace bulk {

struct IsoCountry {
  const char* code;   // two letters, in capitals
  const char* code3;  // three letters
  const char* name;   // in English, UTF-8
};

std::span<const IsoCountry> isoCountries();

}  // namespace bulk
