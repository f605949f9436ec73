#include "bulk/csv/row_contact.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulk/address/text_folding.h"

namespace bulk {

namespace {

void addTo(std::string& part, const std::string& value) {
  if (value.empty()) return;
  if (!part.empty()) part += '\n';
  part += value;
}

PostalAddress& addressOf(Contact& contact, Where where) {
  switch (where) {
    case Where::Home:
      return contact.home;
    case Where::Work:
      return contact.work;
    default:
      return contact.other;
  }
}

// The member of a contact a part of the addressee fills; nothing for the other parts.
std::string* nameMember(Contact& contact, Part part) {
  switch (part) {
    case Part::FullName: return &contact.formattedName;
    case Part::Prefix: return &contact.prefix;
    case Part::Given: return &contact.given;
    case Part::Middle: return &contact.middle;
    case Part::Family: return &contact.family;
    case Part::Suffix: return &contact.suffix;
    case Part::Organization: return &contact.organization;
    case Part::Department: return &contact.department;
    default: return nullptr;
  }
}

void setAddressPart(PostalAddress& address, Part part, const std::string& value) {
  switch (part) {
    case Part::PoBox: address.poBox = value; break;
    case Part::Extended: addTo(address.extended, value); break;
    case Part::Street: address.street = value; break;
    case Part::Locality: address.locality = value; break;
    case Part::Region: address.region = value; break;
    case Part::Postcode: address.postcode = value; break;
    case Part::Country: address.country = value; break;
    default: break;
  }
}

// Google's label of a numbered address or phone: "Home", "Work", "Mobile", "* Home" (the star
// marks the primary one).
struct KindLabel {
  std::string folded;
  bool preferred = false;
};
KindLabel kindLabel(std::string_view label) {
  KindLabel kind;
  const std::size_t star = label.find_first_not_of(" ");
  kind.preferred = star != std::string_view::npos && label[star] == '*';
  kind.folded = foldedWord(label);
  return kind;
}

// Google writes a number's field with several numbers as "a ::: b".
std::string firstNumber(const std::string& value) {
  const std::size_t separator = value.find(":::");
  return separator == std::string::npos ? value : trimmedField(std::string_view(value).substr(0, separator));
}

// The numbered addresses and phones of a row (Google's "Address 1 - Street", "Phone 2 -
// Value"), gathered by their numbers and placed by their labels once the row is read.
class NumberedParts {
 public:
  void add(const ColumnRole& role, const std::string& value) {
    switch (role.part) {
      case Part::AddressKind: address(role.group).kind = kindLabel(value); break;
      case Part::PhoneKind: phone(role.group).kind = kindLabel(value); break;
      case Part::Phone: phone(role.group).phone.number = firstNumber(value); break;
      default: setAddressPart(address(role.group).address, role.part, value); break;
    }
  }

  // Each address where its label puts it: a second address of a kind already given is kept as
  // the other one, if that is free.
  void placeAddresses(Contact& contact) {
    for (NumberedAddress& numbered : addresses_) {
      if (numbered.address.empty()) continue;
      const std::string& kind = numbered.kind.folded;
      PostalAddress* slot =
          kind == "home" ? &contact.home : (kind == "work" || kind == "business") ? &contact.work : &contact.other;
      if (!slot->empty()) slot = &contact.other;
      if (slot->empty()) *slot = std::move(numbered.address);
    }
  }

  // Each phone after those of the plain columns, of the kind its label gives.
  void placePhones(Contact& contact) {
    for (NumberedPhone& numbered : phones_) {
      if (numbered.phone.number.empty()) continue;
      const std::string& kind = numbered.kind.folded;
      numbered.phone.kind = kind == "mobile" || kind == "cell" ? PhoneKind::Mobile
                            : kind == "home"                  ? PhoneKind::Home
                            : kind == "work"                  ? PhoneKind::Work
                                                              : PhoneKind::Other;
      numbered.phone.preferred = numbered.kind.preferred;
      contact.phones.push_back(std::move(numbered.phone));
    }
  }

 private:
  struct NumberedAddress {
    unsigned group;
    PostalAddress address;
    KindLabel kind;
  };
  struct NumberedPhone {
    unsigned group;
    Phone phone;
    KindLabel kind;
  };

  NumberedAddress& address(unsigned group) {
    for (NumberedAddress& address : addresses_) {
      if (address.group == group) return address;
    }
    return addresses_.emplace_back(NumberedAddress{group, {}, {}});
  }
  NumberedPhone& phone(unsigned group) {
    for (NumberedPhone& phone : phones_) {
      if (phone.group == group) return phone;
    }
    return phones_.emplace_back(NumberedPhone{group, {}, {}});
  }

  std::vector<NumberedAddress> addresses_;
  std::vector<NumberedPhone> phones_;
};

// One field of a column that is not numbered, put in the contact. The label's own columns are
// as `tagwell export` writes them, a formula's guard taken away.
void setField(Contact& contact, const ColumnRole& role, const std::string& value) {
  if (std::string* member = nameMember(contact, role.part)) {
    *member = value;
  } else if (role.part == Part::File) {
    if (!value.empty()) contact.fileName = std::string(unguardedField(value));
  } else if (role.part == Part::LabelField) {
    contact.labelFields[role.field] = unguardedField(value);
  } else if (role.part == Part::Phone) {
    if (!value.empty()) contact.phones.push_back(Phone{role.phone, role.preferred, value});
  } else {
    setAddressPart(addressOf(contact, role.where), role.part, value);
  }
}

// Why the row makes no contact: fields past the header's columns that are not empty.
std::string extraFieldsProblem(const ColumnMapping& mapping, const CsvRow& row) {
  const std::size_t count = mapping.roles.size();
  for (std::size_t i = count; i < row.fields.size(); ++i) {
    if (!row.fields[i].empty()) {
      return "it has " + std::to_string(row.fields.size()) + " fields, the columns are " + std::to_string(count);
    }
  }
  return {};
}

}  // namespace

void contactOfRow(const ColumnMapping& mapping, const CsvRow& row, bool keepNamed, Contact& contact) {
  clearContact(contact);
  contact.problem = extraFieldsProblem(mapping, row);
  if (!contact.problem.empty()) return;
  // A blank line has no fields, and is no short row.
  if (!row.fields.empty() && row.fields.size() < mapping.roles.size()) {
    // Short and without its line end, the last row is what is left of a file cut short.
    if (!row.lineEnded) {
      contact.problem = "it is cut short: the file ends in it, without a line end, after " +
                        std::to_string(row.fields.size()) + " of " + std::to_string(mapping.roles.size()) + " fields";
      contact.cut = true;
      return;
    }
    contact.fieldsGiven = row.fields.size();
    contact.fieldsNamed = mapping.roles.size();
  }
  NumberedParts numbered;
  for (std::size_t i = 0; i < mapping.roles.size() && i < row.fields.size(); ++i) {
    const std::string& value = row.fields[i];
    if (keepNamed && !mapping.names[i].empty()) contact.named.emplace_back(mapping.names[i], value);
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) continue;
    if (role->where == Where::Numbered) {
      numbered.add(*role, value);
    } else {
      setField(contact, *role, value);
    }
  }
  numbered.placeAddresses(contact);
  numbered.placePhones(contact);
}

}  // namespace bulk
