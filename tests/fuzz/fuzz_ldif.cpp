// Arbitrary bytes read as LDIF, and every contact read through the address builder.
//
// Checked: reading ends, with the contacts numbered upwards from 1 (a mailing list between two
// persons takes a number of its own) and either the end of the input or an LdifError whose
// message names the input and a line; every text of a contact is UTF-8, so that only the
// label's own checks can refuse it; the address builder takes each contact without failing
// and gives at most four lines.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "bulk/ldif/ldif_reader.h"
#include "tests/fuzz/contact_checks.h"

using fuzz_checks::check;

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
      fuzz_checks::checkContact(contact, "\r");
    }
  } catch (const bulk::LdifError& error) {
    const std::string_view message = error.what();
    check(message.starts_with("\"fuzz.ldif\", "));
    check(message.find("line ") != std::string_view::npos);
    check(error.record == 0 || error.record > last);
  }
  return 0;
}
