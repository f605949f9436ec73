#pragma once
// What the fuzz targets of the address-list readers check of every contact they read: each of
// its texts is UTF-8, so that only the label's own checks can refuse it, and the address
// builder takes it and gives at most four lines.

#include <cstdlib>
#include <string_view>

#include "bulk/address/address_builder.h"
#include "bulk/address/contact.h"
#include "console/code_page.h"

namespace fuzz_checks {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// A text of UTF-8 holding none of `refused` (the line ends its reader never leaves in a text).
inline void checkText(std::string_view text, std::string_view refused) {
  check(text.find_first_of(refused) == std::string_view::npos);
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    const console::DecodedUtf8 decoded = console::decodeUtf8(text);
    check(decoded.status == console::DecodedUtf8::Status::Complete);
    text.remove_prefix(decoded.length);
  }
}

inline void checkContact(const bulk::Contact& c, std::string_view refused) {
  for (const std::string* text : {&c.formattedName, &c.prefix, &c.given, &c.middle, &c.family, &c.suffix,
                                  &c.organization, &c.department}) {
    checkText(*text, refused);
  }
  for (const bulk::PostalAddress* a : {&c.home, &c.work, &c.other, &c.shipping, &c.billing}) {
    for (const std::string* text : {&a->poBox, &a->extended, &a->street, &a->locality, &a->region, &a->postcode,
                                    &a->country, &a->formatted}) {
      checkText(*text, refused);
    }
  }
  for (const bulk::Phone& phone : c.phones) {
    check(!phone.number.empty());
    checkText(phone.number, refused);
  }
  for (const bulk::AddressChoice choice : {bulk::AddressChoice::Home, bulk::AddressChoice::Work}) {
    check(bulk::buildAddress(c, {choice, "US"}).lines.size() <= 4);
  }
}

}  // namespace fuzz_checks
