#include "bulk/csv/row_contact.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulk/address/text_folding.h"
#include "console/code_page.h"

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
    case Where::Shipping:
      return contact.shipping;
    case Where::Billing:
      return contact.billing;
    default:
      return contact.other;
  }
}

// The member of whom an order's address is for that a part of the name, or the phone, fills.
std::string* recipientMember(Recipient& recipient, Part part) {
  switch (part) {
    case Part::FullName: return &recipient.name;
    case Part::Given: return &recipient.given;
    case Part::Family: return &recipient.family;
    case Part::Organization: return &recipient.organization;
    case Part::Phone: return &recipient.phone;
    default: return nullptr;
  }
}

// The member of a contact a part of the addressee fills; nothing for the other parts.
std::string* nameMember(Contact& contact, Part part, Where where) {
  if (where == Where::Shipping) return recipientMember(contact.shippingTo, part);
  if (where == Where::Billing) return recipientMember(contact.billingTo, part);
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

// A postcode written with a ' before it (Shopify's '07028), which a spreadsheet takes as the
// mark of a text, so that it keeps the leading zero: the ' is no part of it.
std::string withoutTextMark(const std::string& postcode) {
  return postcode.starts_with('\'') ? postcode.substr(1) : postcode;
}

void setAddressPart(PostalAddress& address, Part part, const std::string& value) {
  switch (part) {
    case Part::PoBox: address.poBox = value; break;
    case Part::Extended: addTo(address.extended, value); break;
    case Part::Street: address.street = value; break;
    case Part::Locality: address.locality = value; break;
    case Part::Region: address.region = value; break;
    case Part::Postcode: address.postcode = withoutTextMark(value); break;
    case Part::Country: address.country = value; break;
    case Part::Formatted: address.formatted = value; break;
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

// An order's parts that stand in for others where those are empty or of no use on a label
// (the street lines in one, a region's name), put in once the row is read.
class StandIns {
 public:
  void add(const ColumnRole& role, const std::string& value) {
    if (!value.empty()) parts_.emplace_back(role, value);
  }

  void place(Contact& contact) {
    for (const auto& [role, value] : parts_) {
      PostalAddress& address = addressOf(contact, role.where);
      if (role.part == Part::JoinedStreet && address.street.empty() && address.extended.empty()) {
        address.street = value;
      }
      if (role.part == Part::RegionName && (address.region.empty() || subdivisionCode(address.region))) {
        address.region = value;
      }
    }
    parts_.clear();
  }

 private:
  // A region written as its ISO 3166-2 code with the country's before it (Shopify's JP-26),
  // which is no postal abbreviation.
  static bool subdivisionCode(std::string_view region) {
    const std::size_t dash = region.find('-');
    return dash == 2 && region.size() > 3 && region.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") ==
                                                 std::string_view::npos;
  }

  std::vector<std::pair<ColumnRole, std::string>> parts_;
};

// A shop's text as Etsy writes a name's apostrophe, ampersand or quote, as HTML does
// (O&#39;Brien, Smith &amp; Co): each character reference read as the character it stands
// for; an ampersand that starts none stays as it is.
std::string withoutCharacterReferences(std::string_view text) {
  constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t amp = text.find('&', at);
    out += text.substr(at, amp - at);
    if (amp == std::string_view::npos) break;
    const std::size_t semicolon = text.find(';', amp);
    const std::string_view name = text.substr(amp + 1, semicolon == std::string_view::npos ? 0 : semicolon - amp - 1);
    at = amp + 1;
    std::optional<char32_t> character;
    for (const auto& [word, c] : kNamed) {
      if (name == word) character = static_cast<char32_t>(c);
    }
    if (name.size() > 1 && name.size() <= 8 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      const bool scalar = code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
      if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() && scalar) {
        character = static_cast<char32_t>(code);
      }
    }
    if (!character) {
      out += '&';
      continue;
    }
    console::appendUtf8(out, *character);
    at = semicolon + 1;
  }
  return out;
}

// One field of a column that is not numbered, put in the contact. The label's own columns are
// as `tagwell export` writes them, a formula's guard taken away.
void setField(Contact& contact, const ColumnRole& role, const std::string& value) {
  if (std::string* member = nameMember(contact, role.part, role.where)) {
    *member = value;
  } else if (role.part == Part::File) {
    if (!value.empty()) contact.fileName = std::string(unguardedField(value));
  } else if (role.part == Part::LabelField) {
    contact.labelFields[role.field] = unguardedField(value);
  } else if (role.part == Part::Phone) {
    if (!value.empty()) contact.phones.push_back(Phone{role.phone, role.preferred, value});
  } else if (role.part == Part::OrderKey) {
    // The source reads the order's number, to tell the rows of its further line items.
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
  StandIns standIns;
  std::string decoded;
  for (std::size_t i = 0; i < mapping.roles.size() && i < row.fields.size(); ++i) {
    const bool references = mapping.orders && row.fields[i].find('&') != std::string::npos;
    const std::string& value = references ? (decoded = withoutCharacterReferences(row.fields[i])) : row.fields[i];
    if (keepNamed && !mapping.names[i].empty()) contact.named.emplace_back(mapping.names[i], value);
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) continue;
    if (role->where == Where::Numbered) {
      numbered.add(*role, value);
    } else if (role->part == Part::JoinedStreet || role->part == Part::RegionName) {
      standIns.add(*role, value);
    } else {
      setField(contact, *role, value);
    }
  }
  numbered.placeAddresses(contact);
  numbered.placePhones(contact);
  standIns.place(contact);
}

}  // namespace bulk
