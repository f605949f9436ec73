#pragma once
// The label a contact makes, the way a postal service reads an address: the addressee, the
// company of an address that is not a home one, the street lines, the locality and the country
// (in capitals, unless it is the home country) in the lines and order of the destination
// country's post; the phone beside them.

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

// Why the contact's organisation is not on its label, where it gives one.
enum class CompanyLeftOut : std::uint8_t {
  No,           // on the label, or none given
  HomeAddress,  // the address is the person's home, where the company does not belong
  TooLong,      // the addressee and the company on one line are more than a label line holds
  LineGiven,    // the line it is on is given otherwise, by a template or the file's label column
};

struct BuiltAddress {
  std::vector<std::string> lines;  // at most four, in UTF-8
  std::string addressee;           // the person, or the company alone; empty for neither
  CompanyLeftOut companyLeftOut = CompanyLeftOut::No;
  bool departmentLeftOut = false;  // the company's department, to keep the label's four lines
  std::optional<std::size_t> companyLine;  // the line the company is on, where it is on one
  bool whole = false;              // the address is the whole one the file gives beside the parts, which are empty
  bool billingInstead = false;     // an order's billing address, as it has no shipping address
};

// The address lines of a contact in the country's format (countries.h): the person, then the
// company where the address is not a home address (a work address, an order's, one typed
// neither way), or the company alone, and under the company its department. When the parts
// need more than four lines they are joined in turn: the country beside its neighbour, the
// street lines on one; then the department is left out; then the person and the company go on
// one line (in the order the country writes them), the lines of the locality on one.
BuiltAddress buildAddress(const Contact& contact, const AddressOptions& options);

}  // namespace bulk
