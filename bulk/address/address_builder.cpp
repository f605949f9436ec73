#include "bulk/address/address_builder.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string_view>

#include "bulk/address/countries.h"
#include "bulk/address/icu_library.h"
#include "bulk/address/text_folding.h"
#include "label/label_fields.h"

namespace bulk {

namespace {

constexpr std::size_t kLabelLines = 4;

// A part that stands on one line: a line break in it (a name or town typed over two lines)
// becomes a blank, and blanks at either end go.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  std::string line(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

// The texts that are not empty, joined by `separator`.
std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  for (const std::string_view part : parts) {
    const std::string text = trimmed(part);
    if (text.empty()) continue;
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

// The lines of a text that may hold line breaks (an address book's street field), each
// trimmed, the empty ones left out.
void appendLines(std::vector<std::string>& lines, std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts a postal format places, as bits, so that a line tells which parts it holds.
enum FormatPart : unsigned {
  kName = 1U << 0,
  kCompany = 1U << 1,
  kStreet = 1U << 2,
  kCity = 1U << 3,
  kRegion = 1U << 4,
  kPostcode = 1U << 5,
  kCountry = 1U << 6,
  kDepartment = 1U << 7,  // no format places it: it goes under the company
};
constexpr unsigned kLocality = kCity | kRegion | kPostcode | kCountry;

struct PartName {
  std::string_view name;
  FormatPart part;
};
// The names the postal formats give the parts (postal_formats.h).
constexpr PartName kPartNames[] = {{"name", kName},         {"company", kCompany}, {"street", kStreet},
                                   {"city", kCity},         {"region", kRegion},   {"postcode", kPostcode},
                                   {"country", kCountry}};

// The address's parts as they are written on the label, each trimmed.
struct AddressParts {
  std::string name;
  std::string company;
  std::vector<std::string> streets;
  std::string city;
  std::string region;
  std::string postcode;
  std::string country;

  std::string of(std::string_view partName, unsigned& part) const {
    for (const PartName& known : kPartNames) {
      if (known.name != partName) continue;
      part = known.part;
      switch (known.part) {
        case kName: return name;
        case kCompany: return company;
        case kStreet: return joinedLines(streets);
        case kCity: return city;
        case kRegion: return region;
        case kPostcode: return postcode;
        case kCountry: return country;
        case kDepartment: break;
      }
    }
    part = 0;
    return {};
  }

  static std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : ", ") + line;
    return out;
  }
};

// A line of the label and the parts it holds.
struct BuiltLine {
  std::string text;
  unsigned parts = 0;
};

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// One line of a format with the parts there are: between two parts the text the format writes
// between them, or, where parts between them are missing, the first such text that is more
// than a blank (Springfield, 62704 for a US address without its state).
BuiltLine lineInFormat(std::string_view format, const AddressParts& parts) {
  BuiltLine line;
  std::string_view between;
  for (std::size_t at = 0; at < format.size();) {
    const std::size_t open = format.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : format.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view text = format.substr(at, open - at);
    if (between.empty() || (blank(between) && !blank(text))) between = text;
    unsigned part = 0;
    const std::string value = parts.of(format.substr(open + 1, close - open - 1), part);
    if (!value.empty()) {
      if (!line.text.empty()) line.text += between.empty() ? std::string_view(" ") : between;
      line.text += value;
      line.parts |= part;
      between = {};
    }
    at = close + 1;
  }
  return line;
}

// The lines of the address in the format: a line of the street alone is a line for each
// street line; a line left without any part is no line.
std::vector<BuiltLine> linesInFormat(std::string_view format, const AddressParts& parts) {
  std::vector<BuiltLine> lines;
  for (std::size_t start = 0; start <= format.size();) {
    std::size_t end = format.find('\n', start);
    if (end == std::string_view::npos) end = format.size();
    const std::string_view line = format.substr(start, end - start);
    if (line == "{street}") {
      for (const std::string& street : parts.streets) lines.push_back({street, kStreet});
    } else if (BuiltLine built = lineInFormat(line, parts); !built.text.empty()) {
      lines.push_back(std::move(built));
    }
    start = end + 1;
  }
  return lines;
}

// Line `i` and the next on one, separated by a comma.
void joinWithNext(std::vector<BuiltLine>& lines, std::size_t i) {
  lines[i].text += ", " + lines[i + 1].text;
  lines[i].parts |= lines[i + 1].parts;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
}

// Joins neighbouring lines that `joins` takes, the first pair first, while the label has more
// than its four lines.
template <typename Joins>
void joinWhileTooMany(std::vector<BuiltLine>& lines, Joins joins) {
  for (std::size_t i = 0; lines.size() > kLabelLines && i + 1 < lines.size();) {
    if (joins(lines[i], lines[i + 1])) {
      joinWithNext(lines, i);
    } else {
      ++i;
    }
  }
}

// The characters of a UTF-8 text, each of which the label holds as one byte.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// The person's and the company's lines on one, in the order the format gives them, while the
// label has more than its four lines; the company left out instead where the line would be
// longer than a label line holds.
void joinPersonAndCompany(std::vector<BuiltLine>& lines, CompanyLeftOut& companyLeftOut) {
  for (std::size_t i = 0; lines.size() > kLabelLines && i + 1 < lines.size(); ++i) {
    const unsigned first = lines[i].parts;
    const unsigned second = lines[i + 1].parts;
    if ((first | second) != (kName | kCompany) || first == second) continue;
    if (characters(lines[i].text) + characters(lines[i + 1].text) + 2 <= label::kLongestField) {
      joinWithNext(lines, i);
    } else {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first == kCompany ? i : i + 1));
      companyLeftOut = CompanyLeftOut::TooLong;
    }
    return;
  }
}

// The first line that holds exactly `parts`.
std::vector<BuiltLine>::iterator lineOf(std::vector<BuiltLine>& lines, unsigned parts) {
  return std::find_if(lines.begin(), lines.end(), [&](const BuiltLine& line) { return line.parts == parts; });
}

// The company's department on the line after the company's (after the addressee's, for a
// company alone).
void addDepartment(std::vector<BuiltLine>& lines, const std::string& department, unsigned under) {
  const auto company = lineOf(lines, under);
  if (department.empty() || company == lines.end()) return;
  lines.insert(company + 1, BuiltLine{department, kDepartment});
}

bool eitherIsTheCountry(const BuiltLine& a, const BuiltLine& b) { return a.parts == kCountry || b.parts == kCountry; }
bool bothAreStreets(const BuiltLine& a, const BuiltLine& b) { return a.parts == kStreet && b.parts == kStreet; }

// The lines within the label's four, joined in turn: the country beside its neighbour, the
// street lines on one; then the department left out; then the person and the company on one,
// the lines of the locality on one, and, should that not do, any two.
void fitIntoLabel(std::vector<BuiltLine>& lines, BuiltAddress& built) {
  joinWhileTooMany(lines, eitherIsTheCountry);
  joinWhileTooMany(lines, bothAreStreets);
  if (lines.size() > kLabelLines) {
    if (const auto department = lineOf(lines, kDepartment); department != lines.end()) {
      lines.erase(department);
      built.departmentLeftOut = true;
    }
  }
  joinPersonAndCompany(lines, built.companyLeftOut);
  const auto locality = [](const BuiltLine& line) { return (line.parts & ~kLocality) == 0; };
  joinWhileTooMany(lines, [&](const BuiltLine& a, const BuiltLine& b) { return locality(a) && locality(b); });
  joinWhileTooMany(lines, [](const BuiltLine&, const BuiltLine&) { return true; });
}

// A country as written, recognised once: address lists write the same few countries on
// row after row.
struct WrittenCountry {
  std::optional<std::string> code;
  std::string line;  // as the label writes it: the name given, or a code's name, in capitals
  std::size_t readWithoutIcu = 0;  // what its reading counted for want of ICU, counted again each time
};

const WrittenCountry& writtenCountryOf(const std::string& written) {
  constexpr std::size_t kMostKept = 4096;
  static std::mutex guard;
  static std::unordered_map<std::string, WrittenCountry> known;
  static const IcuLibrary* knownWith = nullptr;
  std::string error;
  const IcuLibrary* icu = icuLibrary(error);
  const std::lock_guard<std::mutex> lock(guard);
  if (icu != knownWith || known.size() >= kMostKept) known.clear();
  knownWith = icu;
  if (const auto found = known.find(written); found != known.end()) {
    for (std::size_t i = 0; i < found->second.readWithoutIcu; ++i) countReadWithoutIcu();
    return found->second;
  }
  const std::size_t before = readsWithoutIcu();
  WrittenCountry country;
  country.code = countryCode(written);
  const bool writtenAsCode = country.code && foldedWord(written).size() <= 3;
  country.line = inCapitals(writtenAsCode ? countryName(*country.code).value_or(written) : written);
  country.readWithoutIcu = readsWithoutIcu() - before;
  return known.emplace(written, std::move(country)).first->second;
}

// The whole address the file gives beside the parts, where the parts give neither street nor
// locality: its last line as the locality's, the ones before it as the street lines. Whether it
// gave any.
bool takeWholeAddress(const PostalAddress& address, AddressParts& parts) {
  appendLines(parts.streets, address.formatted);
  if (parts.streets.empty()) return false;
  parts.city = std::move(parts.streets.back());
  parts.streets.pop_back();
  return true;
}

// Whom an order's address is for: the whole name, else its parts, else the company.
std::string recipientName(const Recipient& recipient) {
  std::string name = trimmed(recipient.name);
  if (name.empty()) name = joined({recipient.given, recipient.family}, " ");
  if (name.empty()) name = trimmed(recipient.organization);
  return name;
}

// The number the file marks as primary, else the first of mobile, home, work and other.
std::string contactPhone(const Contact& contact) {
  for (const Phone& phone : contact.phones) {
    if (phone.preferred && !trimmed(phone.number).empty()) return trimmed(phone.number);
  }
  for (const PhoneKind kind : {PhoneKind::Mobile, PhoneKind::Home, PhoneKind::Work, PhoneKind::Other}) {
    for (const Phone& phone : contact.phones) {
      if (phone.kind == kind && !trimmed(phone.number).empty()) return trimmed(phone.number);
    }
  }
  return {};
}

// Whom an order's address is for, as the file gives it there; none for an address book's.
const Recipient* recipientAt(const Contact& contact, const PostalAddress& address) {
  if (&address == &contact.shipping) return &contact.shippingTo;
  if (&address == &contact.billing) return &contact.billingTo;
  return nullptr;
}

// The person: the formatted name, else the parts of the name.
std::string personOf(const Contact& contact) {
  std::string name = trimmed(contact.formattedName);
  if (name.empty()) name = joined({contact.prefix, contact.given, contact.middle, contact.family, contact.suffix}, " ");
  return name;
}

// The person an address is for: whom an order's address is for, where the file names someone
// there; the contact's person otherwise.
std::string personAt(const Contact& contact, const PostalAddress& address) {
  std::string name;
  if (const Recipient* to = recipientAt(contact, address)) {
    name = trimmed(to->name);
    if (name.empty()) name = joined({to->given, to->family}, " ");
  }
  return name.empty() ? personOf(contact) : name;
}

// The company an address is for: the one an order names with its address, else the contact's.
std::string companyAt(const Contact& contact, const PostalAddress& address) {
  const Recipient* to = recipientAt(contact, address);
  std::string company = to ? trimmed(to->organization) : std::string();
  return company.empty() ? trimmed(contact.organization) : company;
}

// The destination's format; with no country to go by, an address with a state or province is
// taken as the United States write it, any other as the table's default.
std::string_view formatFor(const std::string& destination, const AddressParts& parts) {
  if (!destination.empty()) return postalFormat(destination);
  return postalFormat(parts.region.empty() ? std::string_view() : std::string_view("US"));
}

}  // namespace

std::string addresseeOf(const Contact& contact) {
  std::string name = personOf(contact);
  if (name.empty()) name = trimmed(contact.organization);
  return name;
}

const PostalAddress& chosenAddress(const Contact& contact, AddressChoice choice) {
  const auto [home, work, other, shipping, billing] =
      std::array{&contact.home, &contact.work, &contact.other, &contact.shipping, &contact.billing};
  std::array<const PostalAddress*, 5> preferred{};
  switch (choice) {
    case AddressChoice::Home: preferred = {home, other, work, shipping, billing}; break;
    case AddressChoice::Work: preferred = {work, other, home, shipping, billing}; break;
    case AddressChoice::Shipping: preferred = {shipping, billing, other, home, work}; break;
    case AddressChoice::Billing: preferred = {billing, shipping, other, home, work}; break;
  }
  for (const PostalAddress* address : preferred) {
    if (!address->empty()) return *address;
  }
  return *preferred.front();
}

std::string addresseeAt(const Contact& contact, const PostalAddress& address) {
  const bool shipping = &address == &contact.shipping;
  const bool billing = &address == &contact.billing;
  std::string name;
  if (shipping || billing) name = recipientName(shipping ? contact.shippingTo : contact.billingTo);
  if (name.empty()) name = addresseeOf(contact);
  if (name.empty() && (shipping || billing)) name = recipientName(shipping ? contact.billingTo : contact.shippingTo);
  return name;
}

std::string chosenPhone(const Contact& contact, AddressChoice choice) {
  const PostalAddress& used = chosenAddress(contact, choice);
  const bool billing = &used == &contact.billing;
  if (!billing && &used != &contact.shipping) return contactPhone(contact);
  std::string number = trimmed((billing ? contact.billingTo : contact.shippingTo).phone);
  if (number.empty()) number = contactPhone(contact);
  if (number.empty()) number = trimmed((billing ? contact.shippingTo : contact.billingTo).phone);
  return number;
}

BuiltAddress buildAddress(const Contact& contact, const AddressOptions& options) {
  const PostalAddress& address = chosenAddress(contact, options.choice);
  BuiltAddress built;
  AddressParts parts;
  appendLines(parts.streets, address.street);
  appendLines(parts.streets, address.extended);
  const std::string poBox = trimmed(address.poBox);
  if (!poBox.empty()) parts.streets.push_back(allDigits(poBox) ? "PO Box " + poBox : poBox);
  parts.region = trimmed(address.region);
  parts.postcode = trimmed(address.postcode);

  const std::string writtenCountry = trimmed(address.country);
  std::string destination = options.homeCountry;
  if (!writtenCountry.empty()) {
    // A code is written as the country's name; a name as the file gives it.
    const WrittenCountry& country = writtenCountryOf(writtenCountry);
    destination = country.code.value_or(std::string());
    if (options.homeCountry.empty() || destination != options.homeCountry) parts.country = country.line;
  }
  parts.city = trimmed(address.locality);
  if (writesLocalityInCapitals(destination)) parts.city = inCapitals(parts.city);
  if (parts.streets.empty() && parts.city.empty() && parts.region.empty() && parts.postcode.empty()) {
    built.whole = takeWholeAddress(address, parts);
  }
  built.billingInstead = &address == &contact.billing && options.choice != AddressChoice::Billing;

  const std::string person = personAt(contact, address);
  const std::string company = companyAt(contact, address);
  built.addressee = person.empty() ? addresseeAt(contact, address) : person;
  parts.name = built.addressee;
  // A company whose name is also its addressee's (a card of a company alone) is written once.
  if (!person.empty() && !company.empty() && foldedWord(person) != foldedWord(company)) {
    if (&address == &contact.home) {
      built.companyLeftOut = CompanyLeftOut::HomeAddress;
    } else {
      parts.company = company;
    }
  }
  std::vector<BuiltLine> lines = linesInFormat(formatFor(destination, parts), parts);
  if (!parts.company.empty()) addDepartment(lines, trimmed(contact.department), kCompany);
  if (person.empty()) addDepartment(lines, trimmed(contact.department), kName);
  fitIntoLabel(lines, built);
  for (BuiltLine& line : lines) {
    if ((line.parts & kCompany) != 0 && !built.companyLine) built.companyLine = built.lines.size();
    built.lines.push_back(std::move(line.text));
  }
  return built;
}

}  // namespace bulk
