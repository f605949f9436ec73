// Arbitrary bytes read as vCards, and every contact read through the address builder.
//
// Checked: reading ends, with the contacts numbered 1, 2, 3 ... and either the end of the
// input or a VCardError naming a card or a line; every text of a contact is UTF-8 on one
// line (no CR or LF), so that only the label's own checks can refuse it; the address builder
// takes each contact without failing.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "bulk/vcard/vcard_reader.h"
#include "tests/fuzz/contact_checks.h"

using fuzz_checks::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  bulk::VCardReader reader(in);
  bulk::Contact contact;
  std::size_t number = 0;
  std::size_t read = 0;
  try {
    while (reader.next(contact, number)) {
      check(number == ++read);
      fuzz_checks::checkContact(contact, "\r\n");
    }
  } catch (const bulk::VCardError& error) {
    const std::string_view message = error.what();
    check(message.starts_with("card ") || message.starts_with("line "));
    check(error.line > 0);
    check(error.card == 0 || error.card == read + 1);
  }
  return 0;
}
