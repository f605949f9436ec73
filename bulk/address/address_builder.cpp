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

std::vector<std::string> localityLines(const PostalAddress& address, const std::string& destination) {
  const std::string_view region = address.region;
  const bool withRegion = writesRegion(destination);
  LocalityOrder order = localityOrder(destination);
  // With no country to go by, an address with a state or province is taken as North
  // America writes it.
  if (destination.empty()) order = region.empty() ? LocalityOrder::PostcodeCity : LocalityOrder::CityRegionPostcode;
  std::vector<std::string> lines;
  auto add = [&](std::string line) {
    if (!line.empty()) lines.push_back(std::move(line));
  };
  switch (order) {
    case LocalityOrder::CityRegionPostcode:
      add(joined({address.locality, region, address.postcode}, " "));
      break;
    case LocalityOrder::CapitalCityRegionPostcode:
      add(joined({inCapitals(address.locality), region, address.postcode}, " "));
      break;
    case LocalityOrder::PostcodeCity:
      add(joined({address.postcode, address.locality, withRegion ? region : std::string_view()}, " "));
      break;
    case LocalityOrder::PostcodeCityRegion:
      add(joined({address.postcode, address.locality, region}, " "));
      break;
    case LocalityOrder::TownLineThenPostcodeLine:
      add(joined({address.locality, withRegion ? region : std::string_view()}, ", "));
      add(trimmed(address.postcode));
      break;
  }
  return lines;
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
// locality: its last line as the locality, the ones before it as the street lines. Whether it
// gave any.
bool takeWholeAddress(const PostalAddress& address, std::vector<std::string>& streets,
                      std::vector<std::string>& locality) {
  appendLines(streets, address.formatted);
  if (streets.empty()) return false;
  locality.push_back(std::move(streets.back()));
  streets.pop_back();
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

}  // namespace

std::string addresseeOf(const Contact& contact) {
  std::string name = trimmed(contact.formattedName);
  if (name.empty()) name = joined({contact.prefix, contact.given, contact.middle, contact.family, contact.suffix}, " ");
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
  std::vector<std::string> streets;
  appendLines(streets, address.street);
  appendLines(streets, address.extended);
  const std::string poBox = trimmed(address.poBox);
  if (!poBox.empty()) streets.push_back(allDigits(poBox) ? "PO Box " + poBox : poBox);

  const std::string writtenCountry = trimmed(address.country);
  std::string destination = options.homeCountry;
  std::string countryLine;
  if (!writtenCountry.empty()) {
    // A code is written as the country's name; a name as the file gives it.
    const WrittenCountry& country = writtenCountryOf(writtenCountry);
    destination = country.code.value_or(std::string());
    if (options.homeCountry.empty() || destination != options.homeCountry) countryLine = country.line;
  }
  std::vector<std::string> locality = localityLines(address, destination);
  const bool whole = streets.empty() && locality.empty() && takeWholeAddress(address, streets, locality);

  std::vector<std::string> person;
  if (std::string name = addresseeAt(contact, address); !name.empty()) person.push_back(std::move(name));
  auto count = [&] { return person.size() + streets.size() + locality.size() + (countryLine.empty() ? 0 : 1); };
  // Too many lines: the country goes beside the locality, then the street lines onto one.
  if (count() > kLabelLines && !countryLine.empty() && !locality.empty()) {
    locality.back() += ", " + countryLine;
    countryLine.clear();
  }
  if (count() > kLabelLines && streets.size() > 1) {
    std::string street = streets.front();
    for (std::size_t i = 1; i < streets.size(); ++i) street += ", " + streets[i];
    streets = {street};
  }
  // The addressee, one street line and at most two of the locality are four lines: every
  // address fits once joined; a line too long for the label is refused where it is written.
  BuiltAddress built;
  built.whole = whole;
  built.billingInstead = &address == &contact.billing && options.choice != AddressChoice::Billing;
  for (auto* part : {&person, &streets, &locality}) {
    for (std::string& line : *part) built.lines.push_back(std::move(line));
  }
  if (!countryLine.empty()) built.lines.push_back(std::move(countryLine));
  return built;
}

}  // namespace bulk
