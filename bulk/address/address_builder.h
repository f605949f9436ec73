#pragma once
// The label a contact makes, the way a postal service reads an address: the addressee, the
// street lines, the locality in the order of the destination country, and the country in
// capitals unless it is the home country; the phone beside them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bulk/address/contact.h"

namespace bulk {

enum class AddressChoice : std::uint8_t { Home, Work, Shipping, Billing };

struct AddressOptions {
  AddressChoice choice = AddressChoice::Home;
  std::string homeCountry;  // a two-letter code, or empty: every country given is written
};

// The addressee: the formatted name; otherwise the parts of the name joined by single blanks;
// the organisation when there is no person.
std::string addresseeOf(const Contact& contact);

// The address used: the one chosen, or the other typed one, or the only one there is. An
// order's (a shop's export) is its shipping address, its billing address where it has none
// or where billing is chosen.
const PostalAddress& chosenAddress(const Contact& contact, AddressChoice choice);

// The addressee of one of the contact's addresses: whom an order's address is for, where the
// file names someone there; the contact's addressee otherwise, else whom the order's other
// address is for.
std::string addresseeAt(const Contact& contact, const PostalAddress& address);

// The phone: for an order's address (the one `choice` chooses), the number given with it; the
// number the file marks as primary, else the first of mobile, home, work and other numbers,
// in that order; else the number given with the order's other address.
std::string chosenPhone(const Contact& contact, AddressChoice choice = AddressChoice::Home);

struct BuiltAddress {
  std::vector<std::string> lines;  // at most four, in UTF-8
  bool whole = false;  // the address is the whole one the file gives beside the parts, which are empty
  bool billingInstead = false;     // an order's billing address, as it has no shipping address
};

// The address lines of a contact: when the parts need more than four lines they are joined
// (the locality and the country first, then the street lines).
BuiltAddress buildAddress(const Contact& contact, const AddressOptions& options);

}  // namespace bulk
