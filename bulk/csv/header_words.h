#pragma once
// Which part of a contact a column of an address list feeds, from the words of its header: the
// exports of Google Contacts (both forms and its Outlook CSV), Outlook and Thunderbird (in
// English, German, French, Spanish, Italian, Dutch, Polish, Portuguese and Swedish), Yahoo,
// spreadsheets with the words people write in the common European languages, the order exports
// of online shops (a shipping and a billing address, each with whom it is for), and the label's
// own columns (line1 to line4, phone, file) as `tagwell export` writes them. Headers match whatever their letter case,
// blanks, punctuation and accents. The table of these words is in one place, the .cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bulk/address/contact.h"
#include "label/label_fields.h"

namespace bulk {

// The part of a contact a column feeds.
enum class Part : std::uint8_t {
  File,
  LabelField,    // one of the label's own fields, ready made (line1 to line4, phone): `field` says which
  FullName,
  NameOrFamily,  // "Name", "Nom": the family name beside a given-name column, the full name otherwise
  NameOrGiven,   // "Nombre", "Nome": the given name beside a family-name column, the full name otherwise
  Prefix,
  PrefixOrJobTitle,  // "Title": the job title in Yahoo's layout, the courtesy title elsewhere
  Given,
  Middle,
  Family,
  Suffix,
  Organization,
  Department,
  PoBox,
  Extended,
  Street,
  AddressOrStreet,  // "Home Address": the whole address beside a street column of its place, the street otherwise
  Formatted,        // the whole address in one field, lines and all (Google's "Address 1 - Formatted")
  Locality,
  Region,
  Postcode,
  Country,
  AddressKind,  // the label of a numbered address (Google's "Address 1 - Label"): home, work
  Phone,
  PhoneKind,  // the label of a numbered phone (Google's "Phone 1 - Label")
  // An order's (a shop's export):
  OrderKey,      // the order's number, repeated on the rows of its further line items
  JoinedStreet,  // the street lines in one ("Shipping Street" beside "Shipping Address1"): where they are empty
  RegionName,    // the region's name beside its code ("Shipping Province Name"): where the code is no postal one
};

// Whose address a column is part of: home, work or other as its header says; Plain where the
// header names only the part ("City", "Ville"), which is then settled by the columns beside it;
// Numbered for Google's numbered addresses; an order's shipping or billing address.
enum class Where : std::uint8_t { Home, Work, Other, Numbered, Plain, Shipping, Billing };

struct ColumnRole {
  Part part = Part::FullName;
  Where where = Where::Plain;
  PhoneKind phone = PhoneKind::Other;
  bool preferred = false;
  unsigned group = 0;     // the number of a numbered address or phone
  std::size_t field = 0;  // for Part::LabelField: its place in label::kLabelFields
};

// The label's own fields are its lines, then its phone, in the order of label::kLabelFields.
inline constexpr std::size_t kLabelPhoneField = label::kLabelFields.size() - 1;
static_assert(label::kLabelFields[kLabelPhoneField].member == &label::LabelRecord::phone,
              "the label's phone is the last of its fields; the ones before it are its lines");

// The role of a column that gives a label field ready made.
inline ColumnRole labelFieldRole(std::size_t field) { return ColumnRole{.part = Part::LabelField, .field = field}; }
// Whether a role gives one of the label's lines (not its phone) ready made.
inline bool isLabelLine(const ColumnRole& role) {
  return role.part == Part::LabelField && role.field != kLabelPhoneField;
}

// Whether a part is one of a postal address's.
constexpr bool isAddressPart(Part part) {
  switch (part) {
    case Part::PoBox:
    case Part::Extended:
    case Part::Street:
    case Part::JoinedStreet:
    case Part::AddressOrStreet:
    case Part::Formatted:
    case Part::Locality:
    case Part::Region:
    case Part::RegionName:
    case Part::Postcode:
    case Part::Country:
      return true;
    default:
      return false;
  }
}

// Whether a header row, as its first line reads, is one of Amazon's order reports: they are
// tab-separated and quote nothing, so that a quote is a character of its field (a product's
// 12" ruler, "Best" mug).
bool quotesNothing(std::string_view firstLine);

// The role of a header field, or nothing for a column that feeds no part.
std::optional<ColumnRole> roleOfHeader(const std::string& header);

// Whether a header field marks Yahoo's layout, whose "Title" is the job title and whose bare
// "Home", "Work" and "Other" are phone numbers.
bool marksYahooLayout(const std::string& header);
// The role of a header field that only Yahoo's layout gives one: its phone columns.
std::optional<ColumnRole> roleInYahooLayout(const std::string& header);

// The layouts of address lists these words know, one line each, as `tagwell import --formats`
// lists them.
std::span<const char* const> csvLayouts();

}  // namespace bulk
