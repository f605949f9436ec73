// Arbitrary bytes read as vCards, and every contact read through the address builder.
//
// Checked: reading ends, with the contacts numbered 1, 2, 3 ... and either the end of the
// input or a VCardError naming a card or a line; every text of a contact is UTF-8 on one
// line (no CR or LF), so that only the label's own checks can refuse it; the address builder
// takes each contact without failing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "bulk/address/address_builder.h"
#include "bulk/vcard/vcard_reader.h"
#include "console/code_page.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkText(std::string_view text) {
  check(text.find_first_of("\r\n") == std::string_view::npos);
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
  for (const std::string* text : {&c.formattedName, &c.prefix, &c.given, &c.middle, &c.family, &c.suffix,
                                  &c.organization, &c.department}) {
    checkText(*text);
  }
  for (const bulk::PostalAddress* a : {&c.home, &c.work, &c.other}) {
    for (const std::string* text : {&a->poBox, &a->extended, &a->street, &a->locality, &a->region, &a->postcode,
                                    &a->country}) {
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
  bulk::VCardReader reader(in);
  bulk::Contact contact;
  std::size_t number = 0;
  std::size_t read = 0;
  try {
    while (reader.next(contact, number)) {
      check(number == ++read);
      checkContact(contact);
      for (const bulk::AddressChoice choice : {bulk::AddressChoice::Home, bulk::AddressChoice::Work}) {
        const bulk::BuiltAddress built = bulk::buildAddress(contact, {choice, "US"});
        check(built.lines.size() <= 4);
      }
    }
  } catch (const bulk::VCardError& error) {
    const std::string_view message = error.what();
    check(message.starts_with("card ") || message.starts_with("line "));
    check(error.line > 0);
    check(error.card == 0 || error.card == read + 1);
  }
  return 0;
}
