#include "bulk/address/iso_countries.h"

namespace bulk {

namespace {

constexpr IsoCountry kIsoCountries[] = {
#include "bulk/address/iso_3166.inc"
};

}  // namespace

std::span<const IsoCountry> isoCountries() { return kIsoCountries; }

}  // namespace bulk
