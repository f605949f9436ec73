// Arbitrary bytes read as LDIF, and every contact read through the address builder.
//
// Checked: reading ends, with the contacts numbered upwards from 1 (a mailing list between two
// persons takes a number of its own) and either the end of the input or an LdifError whose
// message names the input and a line; every text of a contact is UTF-8, so that only the
// label's own checks can refuse it; the address builder takes each contact without failing
// and gives at most four lines.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "bulk/address/address_builder.h"
#include "bulk/ldif/ldif_reader.h"
#include "console/code_page.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkText(std::string_view text) {
  check(text.find('\r') == std::string_view::npos);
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

void checkContact(const bulk::Contact& c) {
  for (const std::string* text : {&c.formattedName, &c.given, &c.family, &c.organization}) checkText(*text);
  for (const bulk::PostalAddress* a : {&c.home, &c.work, &c.other}) {
    for (const std::string* text : {&a->poBox, &a->extended, &a->street, &a->locality, &a->region, &a->postcode,
                                    &a->country, &a->formatted}) {
      checkText(*text);
    }
  }
  for (const bulk::Phone& phone : c.phones) {
    check(!phone.number.empty());
    checkText(phone.number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  bulk::LdifReader reader(in, "\"fuzz.ldif\"");
  reader.keepNamed(size % 2 == 0);
  bulk::Contact contact;
  std::size_t number = 0;
  std::size_t last = 0;
  try {
    while (reader.next(contact, number)) {
      check(number > last);
      last = number;
      checkContact(contact);
      for (const bulk::AddressChoice choice : {bulk::AddressChoice::Home, bulk::AddressChoice::Work}) {
        const bulk::BuiltAddress built = bulk::buildAddress(contact, {choice, "US"});
        check(built.lines.size() <= 4);
      }
    }
  } catch (const bulk::LdifError& error) {
    const std::string_view message = error.what();
    check(message.starts_with("\"fuzz.ldif\", "));
    check(message.find("line ") != std::string_view::npos);
    check(error.record == 0 || error.record > last);
  }
  return 0;
}
