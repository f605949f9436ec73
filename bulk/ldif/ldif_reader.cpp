#include "bulk/ldif/ldif_reader.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "bulk/text/text_decoding.h"
#include "console/quoted.h"

namespace bulk {

namespace {

// The longest line a record may hold for an attribute that is kept, its continuations joined
// (a longer one passed over is no fault: a photo may be of any length).
constexpr std::size_t kLongestLine = 64 * 1024;
// How much of a dn a message shows.
constexpr std::size_t kDnShown = 80;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowered(a[i]) != lowered(b[i])) return false;
  }
  return true;
}

// Whether `name` is one of the names of a list separated by "|", in any letter case.
bool oneOf(std::string_view names, std::string_view name) {
  for (;;) {
    const std::size_t bar = names.find('|');
    if (equalsIgnoringCase(names.substr(0, bar), name)) return true;
    if (bar == std::string_view::npos) return false;
    names.remove_prefix(bar + 1);
  }
}

// The part of a contact an attribute fills.
enum class Target : std::uint8_t { FullName, Given, Family, Organization, Department, Address, Phone };
enum class Place : std::uint8_t { None, Home, Work };

struct Attribute {
  const char* names;  // the first as Thunderbird writes it, then the synonyms of its attribute map
  Target target;
  Place place = Place::None;
  std::string PostalAddress::*part = nullptr;
  PhoneKind phone = PhoneKind::Other;
};

constexpr Attribute kAttributes[] = {
    {"cn|commonname", Target::FullName},
    {"givenName", Target::Given},
    {"sn|surname", Target::Family},
    {"o|company", Target::Organization},
    {"ou|department|departmentnumber|orgunit", Target::Department},
    {"mozillaHomeStreet", Target::Address, Place::Home, &PostalAddress::street},
    {"mozillaHomeStreet2", Target::Address, Place::Home, &PostalAddress::extended},
    {"mozillaHomeLocalityName", Target::Address, Place::Home, &PostalAddress::locality},
    {"mozillaHomeState", Target::Address, Place::Home, &PostalAddress::region},
    {"mozillaHomePostalCode", Target::Address, Place::Home, &PostalAddress::postcode},
    {"mozillaHomeCountryName", Target::Address, Place::Home, &PostalAddress::country},
    {"homePostalAddress", Target::Address, Place::Home, &PostalAddress::formatted},
    {"street|streetaddress", Target::Address, Place::Work, &PostalAddress::street},
    {"postOfficeBox", Target::Address, Place::Work, &PostalAddress::poBox},
    {"mozillaWorkStreet2", Target::Address, Place::Work, &PostalAddress::extended},
    {"l|locality", Target::Address, Place::Work, &PostalAddress::locality},
    {"st|region", Target::Address, Place::Work, &PostalAddress::region},
    {"postalCode|zip", Target::Address, Place::Work, &PostalAddress::postcode},
    {"c|countryname", Target::Address, Place::Work, &PostalAddress::country},
    {"postalAddress", Target::Address, Place::Work, &PostalAddress::formatted},
    {"mobile|cellphone|carphone", Target::Phone, Place::None, nullptr, PhoneKind::Mobile},
    {"homePhone", Target::Phone, Place::None, nullptr, PhoneKind::Home},
    {"telephoneNumber", Target::Phone, Place::None, nullptr, PhoneKind::Work},
};
constexpr std::size_t kKept = std::size(kAttributes);

// The name a template knows an attribute by: the first of its names.
std::string canonicalName(const Attribute& attribute) {
  const std::string_view names = attribute.names;
  return std::string(names.substr(0, names.find('|')));
}

std::optional<std::size_t> keptAttribute(std::string_view name) {
  for (std::size_t i = 0; i < kKept; ++i) {
    if (oneOf(kAttributes[i].names, name)) return i;
  }
  return std::nullopt;
}

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The bytes of a base64 text (blanks within it passed over), or nothing where it is not
// base64.
std::optional<std::string> fromBase64(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int digit = base64Digit(c);
    if (digit < 0 || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4)) return std::nullopt;
  if (count == 2) out += static_cast<char>(bits >> 4);
  if (count == 3) {
    out += static_cast<char>(bits >> 10);
    out += static_cast<char>((bits >> 2) & 0xFF);
  }
  return out;
}

// A postal address's lines as LDAP writes them in one value: separated by "$", with "\24"
// for a dollar sign and "\5C" for a backslash.
std::string postalLines(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '$') {
      out += '\n';
    } else if (value[i] == '\\' && i + 2 < value.size() &&
               (value.substr(i + 1, 2) == "24" || equalsIgnoringCase(value.substr(i + 1, 2), "5c"))) {
      out += value[i + 1] == '2' ? '$' : '\\';
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// A value's line ends as line feeds alone.
std::string withLineFeeds(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r') {
      out += '\n';
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string shownDn(std::string_view dn) {
  if (dn.size() <= kDnShown) return console::quoted(dn);
  // Cut at a character's start, so that the message stays UTF-8.
  std::size_t cut = kDnShown;
  while (cut > 0 && (static_cast<unsigned char>(dn[cut]) & 0xC0) == 0x80) --cut;
  return console::quoted(dn.substr(0, cut)) + "...";
}

std::string errorText(const std::string& source, std::size_t record, const std::string& dn, std::size_t line,
                      const std::string& problem) {
  std::string text = source + ", ";
  if (record > 0) text += "record " + std::to_string(record) + (dn.empty() ? "" : " (dn " + shownDn(dn) + ")") + ", ";
  return text + "line " + std::to_string(line) + ": " + problem;
}

}  // namespace

LdifError::LdifError(const std::string& source, std::size_t record, const std::string& dn, std::size_t line,
                     const std::string& problem)
    : UnreadableRecord(errorText(source, record, dn, line, problem), record) {}

bool startsWithLdif(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') {
      const std::size_t colon = line.find(':');
      return colon != std::string_view::npos &&
             (equalsIgnoringCase(line.substr(0, colon), "dn") || equalsIgnoringCase(line.substr(0, colon), "version"));
    }
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + 1);
  }
}

// One line of the file with its continuations joined, without its line end.
struct LdifReader::Line {
  std::string text;
  bool over = false;  // longer than kLongestLine: only the start is in `text`
  std::size_t number = 0;  // of its first physical line
};

// The record being read.
struct LdifReader::Record {
  Contact* contact = nullptr;
  std::string dn;
  std::size_t number = 0;
  bool skipped = false;  // a mailing list, or a change other than an addition
  std::array<bool, kKept> given{};  // the first value of each attribute is kept
  std::array<std::string, kKept> named;
};

int LdifReader::peek() { return input_.fill() ? static_cast<unsigned char>(input_.piece[input_.at]) : -1; }

bool LdifReader::readLine(Line& line) {
  line.text.clear();
  line.over = false;
  if (!input_.fill()) return false;
  line.number = line_ + 1;
  bool first = true;
  // Each physical line, then each that starts with a blank after it: its continuation.
  while (first || peek() == ' ') {
    if (!first) ++input_.at;  // the continuation's blank
    ++line_;
    while (input_.fill()) {
      const std::size_t end = input_.piece.find('\n', input_.at);
      const std::size_t stop = end == std::string::npos ? input_.piece.size() : end;
      const std::size_t room = kLongestLine - std::min(kLongestLine, line.text.size());
      line.over = line.over || stop - input_.at > room;
      line.text.append(input_.piece, input_.at, std::min(stop - input_.at, room));
      input_.at = stop;
      if (end != std::string::npos) {
        ++input_.at;
        break;
      }
    }
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    if (line.number == 1 && first && line.text.starts_with(kByteOrderMark)) line.text.erase(0, kByteOrderMark.size());
    // A blank line ends a record, and nothing continues it.
    if (first && line.text.empty() && !line.over) return true;
    first = false;
  }
  return true;
}

[[noreturn]] void LdifReader::fail(const Record& record, std::size_t line, const std::string& problem) const {
  throw LdifError(source_, record.number, record.dn, line, problem);
}

[[noreturn]] void LdifReader::failOutside(std::size_t line, const std::string& problem) const {
  throw LdifError(source_, 0, {}, line, problem);
}

void LdifReader::takeAttribute(Record& record, const Line& line) {
  const std::string_view text = line.text;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (record.skipped) return;
    fail(record, line.number, console::quoted(text.substr(0, 40)) + " is no attribute: it has no colon");
  }
  const std::string_view description = text.substr(0, colon);
  const std::string_view name = description.substr(0, description.find(';'));
  std::string_view rest = text.substr(colon + 1);
  const bool base64 = rest.starts_with(':');
  const bool url = rest.starts_with('<');
  if (base64 || url) rest.remove_prefix(1);
  while (rest.starts_with(' ')) rest.remove_prefix(1);

  if (equalsIgnoringCase(name, "changetype")) {
    record.skipped = record.skipped || !equalsIgnoringCase(rest, "add");
    return;
  }
  if (equalsIgnoringCase(name, "objectclass")) {
    record.skipped = record.skipped || equalsIgnoringCase(rest, "groupOfNames") ||
                     equalsIgnoringCase(rest, "groupOfUniqueNames");
    return;
  }
  const std::optional<std::size_t> kept = keptAttribute(name);
  if (record.skipped || !kept || record.given[*kept] || url) return;
  const std::string shown(name);
  if (line.over) {
    fail(record, line.number, "the value of " + shown + " is over " + std::to_string(kLongestLine) + " bytes");
  }
  std::string value;
  if (base64) {
    std::optional<std::string> decoded = fromBase64(rest);
    if (!decoded) fail(record, line.number, "the value of " + shown + " is marked base64 (\"::\") but is not base64");
    value = std::move(*decoded);
  } else {
    value = rest;
  }
  if (firstNonUtf8(value, false) != std::string::npos) {
    fail(record, line.number, "the value of " + shown + " is not UTF-8 text, as LDIF values are");
  }
  const Attribute& attribute = kAttributes[*kept];
  value = withLineFeeds(value);
  if (attribute.part == &PostalAddress::formatted) value = postalLines(value);
  record.given[*kept] = true;
  if (keepNamed_) record.named[*kept] = value;
  Contact& contact = *record.contact;
  switch (attribute.target) {
    case Target::FullName: contact.formattedName = std::move(value); break;
    case Target::Given: contact.given = std::move(value); break;
    case Target::Family: contact.family = std::move(value); break;
    case Target::Organization: contact.organization = std::move(value); break;
    case Target::Department: contact.department = std::move(value); break;
    case Target::Address:
      (attribute.place == Place::Home ? contact.home : contact.work).*attribute.part = std::move(value);
      break;
    case Target::Phone:
      if (!value.empty()) contact.phones.push_back(Phone{attribute.phone, false, std::move(value)});
      break;
  }
}

void LdifReader::readRecord(Record& record) {
  Line line;
  while (readLine(line)) {
    if (line.text.empty() && !line.over) return;
    if (line.text.starts_with('#')) continue;
    takeAttribute(record, line);
  }
}

bool LdifReader::next(Contact& contact, std::size_t& number) {
  Line line;
  for (;;) {
    clearContact(contact);
    // Blank lines and comments before the record; the version line before the first.
    do {
      if (!readLine(line)) return false;
    } while ((line.text.empty() && !line.over) || line.text.starts_with('#'));
    const std::size_t colon = line.text.find(':');
    const std::string_view name = std::string_view(line.text).substr(0, colon);
    if (records_ == 0 && colon != std::string::npos && equalsIgnoringCase(name, "version")) {
      std::string_view version = std::string_view(line.text).substr(colon + 1);
      while (version.starts_with(' ')) version.remove_prefix(1);
      if (version != "1") {
        failOutside(line.number, "LDIF version " + console::quoted(version) + " is not known (only 1 is)");
      }
      continue;
    }
    if (colon == std::string::npos || !equalsIgnoringCase(name, "dn")) {
      failOutside(line.number, console::quoted(std::string_view(line.text).substr(0, 40)) +
                                   " stands where a record starts (a record starts with its dn: line)");
    }
    Record record;
    record.contact = &contact;
    record.number = ++records_;
    std::string_view dn = std::string_view(line.text).substr(colon + 1);
    const bool base64 = dn.starts_with(':');
    if (base64) dn.remove_prefix(1);
    while (dn.starts_with(' ')) dn.remove_prefix(1);
    if (base64) {
      const std::optional<std::string> decoded = fromBase64(dn);
      if (!decoded) fail(record, line.number, "its dn is marked base64 (\"::\") but is not base64");
      record.dn = *decoded;
    } else {
      record.dn = dn;
    }
    readRecord(record);
    if (record.skipped) continue;
    if (keepNamed_) {
      for (std::size_t i = 0; i < kKept; ++i) {
        contact.named.emplace_back(canonicalName(kAttributes[i]), std::move(record.named[i]));
      }
    }
    number = record.number;
    return true;
  }
}

std::optional<std::vector<std::string>> LdifReader::fieldNames() const {
  std::vector<std::string> names;
  for (const Attribute& attribute : kAttributes) names.push_back(canonicalName(attribute));
  return names;
}

std::vector<std::string> LdifReader::describeFields() const {
  return {"addressee: cn, else givenName and sn, else o",
          "company (on any address but a home one, or alone): o, and its department ou",
          "street: mozillaHomeStreet, mozillaHomeStreet2 (home); street, mozillaWorkStreet2, postOfficeBox (work)",
          "locality: mozillaHomeLocalityName, mozillaHomeState, mozillaHomePostalCode (home); l, st, postalCode "
          "(work)",
          "country: mozillaHomeCountryName (home); c (work)",
          "whole address, used only where its address has no street, post office box, city or postcode: "
          "homePostalAddress (home); postalAddress (work)",
          "phone: mobile, else homePhone, else telephoneNumber"};
}

}  // namespace bulk
