#pragma once
// Which part of a contact a column of an address list feeds, from the words of its header: the
// exports of Google Contacts (both forms), Outlook and Thunderbird, spreadsheets with the words
// people write in the common European languages, and the label's own columns (line1 to line4,
// phone, file) as `tagwell export` writes them. Headers match whatever their letter case,
// blanks, punctuation and accents. The table of these words is in one place, the .cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
  Given,
  Middle,
  Family,
  Suffix,
  Organization,
  PoBox,
  Extended,
  Street,
  Locality,
  Region,
  Postcode,
  Country,
  AddressKind,  // the label of a numbered address (Google's "Address 1 - Label"): home, work
  Phone,
  PhoneKind,  // the label of a numbered phone (Google's "Phone 1 - Label")
};

enum class Where : std::uint8_t { Home, Work, Other, Numbered };

struct ColumnRole {
  Part part = Part::FullName;
  Where where = Where::Other;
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

// The role of a header field, or nothing for a column that feeds no part.
std::optional<ColumnRole> roleOfHeader(const std::string& header);

// The layouts of address lists these words know, one line each, as `tagwell import --formats`
// lists them.
std::span<const char* const> csvLayouts();

}  // namespace bulk
