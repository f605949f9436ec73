#pragma once
// The table of how each country's post orders the parts of an address a label has, generated
// from the OpenCage address-formatting templates by tools/postal-formats (postal_formats.cpp).
// A format is the address's lines, separated by line feeds; on a line, the parts in braces
// ({name}, {company}, {street}, {city}, {region}, {postcode}, {country}) with the text the
// post writes between two of them. Every part but {region} is on every format; a format
// without {region} is a country whose post does not write it.

#include <cstddef>

namespace bulk {

struct PostalFormat {
  const char* code;    // ISO 3166 two-letter code, in capitals
  const char* format;
};

// By code, in the order of the codes.
extern const PostalFormat kPostalFormats[];
extern const std::size_t kPostalFormatCount;

// The format of a country the table does not hold.
extern const char* const kDefaultPostalFormat;

}  // namespace bulk
