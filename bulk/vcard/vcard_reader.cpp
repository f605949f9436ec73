#include "bulk/vcard/vcard_reader.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "console/code_page.h"

namespace bulk {

namespace {

// A property kept is at most this long as written (its lines without their line ends, folded
// lines and soft line breaks counted as they arrive); a card keeps at most the second figure
// in all. Both are far past anything an address book writes for the properties kept, and
// bound the memory a card can take whatever the file holds.
constexpr std::size_t kLongestProperty = 64 * 1024;
constexpr std::size_t kMostKeptPerCard = 1024 * 1024;
constexpr std::size_t kPropertyRoom = 128;  // what a property kept counts besides its value

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string upperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the next CR or LF is, from `from` on; npos when there is none. (A plain loop: the
// library's find_first_of looks each byte up in the set of two.)
std::size_t lineBreakAt(std::string_view text, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') return i;
  }
  return std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view withoutByteOrderMarks(std::string_view text) {
  while (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string shownLine(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown = "\"";
  for (const char c : text.substr(0, kShown)) shown += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  if (text.size() > kShown) shown += "...";
  return shown + "\"";
}

// --- Values: quoted-printable, character sets, escapes -----------------------------------

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=XX" becomes its byte; an "=" that starts no such pair stands for itself. (Soft line
// breaks were taken out when the lines were joined.)
std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    const console::DecodedUtf8 decoded = console::decodeUtf8(text);
    if (decoded.status != console::DecodedUtf8::Status::Complete) return false;
    text.remove_prefix(decoded.length);
  }
  return true;
}

struct IconvCloser {
  void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

enum class Converted : std::uint8_t { Done, UnknownSet, BadBytes };

// The text in UTF-8, from a character set iconv knows. What iconv gives is checked as the rest of
// the program reads UTF-8: it passes four-byte forms beyond the last character of Unicode.
Converted toUtf8From(const std::string& charset, std::string_view text, std::string& out) {
  const iconv_t opened = iconv_open("UTF-8", charset.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return Converted::UnknownSet;
  const std::unique_ptr<void, IconvCloser> converter(opened);
  out.clear();
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* at = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = iconv(opened, &in, &inLeft, &at, &room);
    out.append(buffer, static_cast<std::size_t>(at - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return Converted::BadBytes;
  }
  char* at = buffer;
  std::size_t room = sizeof buffer;
  if (iconv(opened, nullptr, nullptr, &at, &room) == static_cast<std::size_t>(-1)) return Converted::BadBytes;
  out.append(buffer, static_cast<std::size_t>(at - buffer));
  return isUtf8(out) ? Converted::Done : Converted::BadBytes;
}

// Splits at the separator where no backslash escapes it; the parts keep their escapes.
std::vector<std::string_view> splitUnescaped(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// \n and \N are line breaks, \\ \; \, \: stand for the character; any other backslash is kept
// (2.1 escapes only the semicolon).
std::string unescaped(std::string_view text) {
  const std::size_t first = text.find('\\');
  if (first == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, first));
  out.reserve(text.size());
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n' || next == 'N') {
      out += '\n';
    } else if (next == '\\' || next == ';' || next == ',' || next == ':') {
      out += next;
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

// Line breaks inside a value and blanks around it: the parts of a name or a town are one line.
std::string oneLine(std::string_view text, std::string_view joint) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = lineBreakAt(text, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = trimmed(text.substr(start, end - start));
    if (!piece.empty()) {
      if (!out.empty()) out += joint;
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

// The items of a component: 3.0 and 4.0 make a list of a component ("Main St,Apt 4") where
// 2.1's comma is a comma.
std::vector<std::string_view> itemsOf(std::string_view component, bool lists) {
  if (!lists) return {component};
  return splitUnescaped(component, ',');
}

// A component's items, each on one line, joined.
std::string listComponent(std::string_view component, std::string_view joint, bool lists) {
  std::string out;
  for (const std::string_view item : itemsOf(component, lists)) {
    const std::string text = oneLine(unescaped(item), joint);
    if (text.empty()) continue;
    if (!out.empty()) out += joint;
    out += text;
  }
  return out;
}

// --- Properties --------------------------------------------------------------------------

enum class Kept : std::uint8_t { N, FN, ORG, ADR, TEL, Label, Version };

struct KeptName {
  const char* name;
  Kept kept;
};
constexpr KeptName kKeptNames[] = {{"N", Kept::N},     {"FN", Kept::FN},   {"ORG", Kept::ORG},
                                   {"ADR", Kept::ADR}, {"TEL", Kept::TEL}, {"X-ABLABEL", Kept::Label},
                                   {"VERSION", Kept::Version}};

std::optional<Kept> keptNamed(std::string_view name) {
  for (const KeptName& entry : kKeptNames) {
    if (name == entry.name) return entry.kept;
  }
  return std::nullopt;
}

// The words a TYPE may hold (also as 2.1's bare parameters), and a label a group gives.
struct Types {
  bool home = false, work = false, cell = false, fax = false, pager = false, voice = false;
  bool any() const { return home || work || cell || fax || pager || voice; }
};

void addTypeWord(Types& types, std::string_view word) {
  word = trimmed(word);
  auto is = [word](std::string_view name) { return equalsIgnoringCase(word, name); };
  if (is("home")) types.home = true;
  if (is("work")) types.work = true;
  if (is("cell") || is("mobile") || is("iphone")) types.cell = true;
  if (is("fax")) types.fax = true;
  if (is("pager")) types.pager = true;
  if (is("voice")) types.voice = true;
}

// An address book's own label for a group ("_$!<Mobile>!$_", "Work", "home fax").
Types typesOfLabel(std::string_view label) {
  std::string text = lowerCase(label);
  for (const char* wrapping : {"_$!<", ">!$_"}) {
    if (const std::size_t at = text.find(wrapping); at != std::string::npos) text.erase(at, 4);
  }
  Types types;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(" ,;", start);
    if (end == std::string::npos) end = text.size();
    addTypeWord(types, std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  return types;
}

constexpr int kNotPreferred = INT_MAX;

struct Property {
  Kept kept = Kept::N;
  std::string group;
  Types types;
  int preference = kNotPreferred;  // 1 is the most preferred
  bool quotedPrintable = false;
  bool base64 = false;
  bool uri = false;  // VALUE=uri
  std::optional<std::string> charset;
  std::size_t line = 0;
  std::string value;
};

// The header of a content line: "[group.]NAME;param;param=value" before the first colon
// outside double quotes. Fills everything but the value; false when there is no colon.
struct Header {
  std::string group;
  std::string name;
  std::size_t valueStart = 0;
};

std::optional<std::size_t> headerEnd(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::nullopt;
}

// The words of a parameter's value list ("home,voice"), each passed to `each`.
template <typename Each>
void forEachWord(std::string_view list, Each each) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    each(trimmed(list.substr(start, end - start)));
    start = end + 1;
  }
}

void readParameters(std::string_view parameters, Property& property) {
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= parameters.size(); ++i) {
    if (i < parameters.size() && parameters[i] == '"') quoted = !quoted;
    if (i < parameters.size() && (parameters[i] != ';' || quoted)) continue;
    const std::string_view parameter = parameters.substr(start, i - start);
    start = i + 1;
    if (trimmed(parameter).empty()) continue;
    const std::size_t equals = parameter.find('=');
    std::string_view name = equals == std::string_view::npos ? std::string_view() : trimmed(parameter.substr(0, equals));
    std::string_view value = trimmed(equals == std::string_view::npos ? parameter : parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    auto is = [](std::string_view text, std::string_view word) { return equalsIgnoringCase(text, word); };
    if (name.empty()) {
      // 2.1's bare parameters: an encoding, or a type.
      const bool encoding = is(value, "QUOTED-PRINTABLE") || is(value, "BASE64") || is(value, "8BIT") || is(value, "7BIT");
      name = encoding ? "ENCODING" : "TYPE";
    }
    if (is(name, "ENCODING")) {
      if (is(value, "QUOTED-PRINTABLE")) property.quotedPrintable = true;
      if (is(value, "BASE64") || is(value, "B")) property.base64 = true;
    } else if (is(name, "CHARSET")) {
      property.charset = std::string(value);
    } else if (is(name, "VALUE")) {
      property.uri = is(value, "URI");
    } else if (is(name, "PREF")) {
      int rank = 0;
      for (const char c : value) {
        if (c < '0' || c > '9' || rank > 1000) break;
        rank = rank * 10 + (c - '0');
      }
      if (rank > 0) property.preference = std::min(property.preference, rank);
    } else if (is(name, "TYPE")) {
      forEachWord(value, [&](std::string_view word) {
        if (is(word, "pref")) property.preference = std::min(property.preference, 1);
        addTypeWord(property.types, word);
      });
    }
  }
}

// The name of a content line's property from its header (the part before the colon), in
// capitals; its group and parameters go into `property`.
std::string readPropertyHeader(std::string_view head, Property& property) {
  const std::size_t semicolon = std::min(head.find(';'), head.size());
  std::string name = upperCase(trimmed(head.substr(0, semicolon)));
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
    property.group = name.substr(0, dot);
    name.erase(0, dot + 1);
  }
  readParameters(head.substr(semicolon), property);
  return name;
}

// BEGIN:VCARD and END:VCARD inside a card open and close a card nested in it; the END with
// none open ends the card.
enum class Boundary : std::uint8_t { None, Inner, End };
Boundary cardBoundary(std::string_view name, std::string_view value, std::size_t& nested) {
  if ((name != "END" && name != "BEGIN") || !equalsIgnoringCase(trimmed(value), "VCARD")) return Boundary::None;
  if (name == "BEGIN") {
    ++nested;
    return Boundary::Inner;
  }
  if (nested == 0) return Boundary::End;
  --nested;
  return Boundary::Inner;
}

// The value as text in UTF-8: quoted-printable decoded, then read in its CHARSET, or as UTF-8,
// or (what 2.1 writers without a CHARSET mostly mean when it is not UTF-8) as Windows-1252.
std::string decodedValue(Property& property, std::size_t card, bool charsets, bool& readWindows1252) {
  std::string bytes = property.quotedPrintable ? decodeQuotedPrintable(property.value) : std::move(property.value);
  std::string text;
  if (property.charset && charsets) {
    switch (toUtf8From(*property.charset, bytes, text)) {
      case Converted::Done:
        return text;
      case Converted::UnknownSet:
        throw VCardError(card, property.line, "the character set \"" + *property.charset + "\" is not known");
      case Converted::BadBytes:
        throw VCardError(card, property.line, "the value is not in its character set " + *property.charset);
    }
  }
  if (isUtf8(bytes)) return bytes;
  if (toUtf8From("WINDOWS-1252", bytes, text) != Converted::Done) {
    throw VCardError(card, property.line, "the value is neither UTF-8 nor Windows-1252; name its CHARSET");
  }
  readWindows1252 = true;
  return text;
}

// Each part of a structured value (N, ADR, ORG): parts past the end are empty.
struct Parts {
  std::vector<std::string_view> parts;
  std::string_view operator[](std::size_t i) const { return i < parts.size() ? parts[i] : std::string_view(); }
};

// A street of several lines ("Flat 3\n22 Baker Street") keeps its first line as the street;
// the others come before the extended address, on the second street line.
PostalAddress addressOf(std::string_view value, bool lists) {
  const Parts parts{splitUnescaped(value, ';')};
  PostalAddress address;
  address.poBox = listComponent(parts[0], ", ", lists);
  address.extended = listComponent(parts[1], ", ", lists);
  std::string street;
  for (const std::string_view item : itemsOf(parts[2], lists)) {
    const std::string text = unescaped(item);
    if (!trimmed(text).empty()) street += (street.empty() ? "" : "\n") + std::string(trimmed(text));
  }
  const std::size_t lineBreak = lineBreakAt(street);
  address.street = oneLine(street.substr(0, lineBreak), ", ");
  if (lineBreak != std::string::npos) {
    std::string more = oneLine(std::string_view(street).substr(lineBreak), ", ");
    if (!address.extended.empty()) more += ", " + address.extended;
    address.extended = std::move(more);
  }
  address.locality = listComponent(parts[3], ", ", lists);
  address.region = listComponent(parts[4], ", ", lists);
  address.postcode = listComponent(parts[5], ", ", lists);
  address.country = listComponent(parts[6], ", ", lists);
  return address;
}

// A tel: URI as the number it dials: its visual separators kept, %XX of a printable ASCII
// character decoded, an extension written after it, other URI parameters left out.
std::string numberOfTelUri(std::string_view uri) {
  uri.remove_prefix(4);  // "tel:"
  const std::vector<std::string_view> parts = splitUnescaped(uri, ';');
  auto percentDecoded = [](std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
      if (text[i] == '%' && high >= 2 && high <= 7 && low >= 0 && high * 16 + low < 127) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  std::string number = percentDecoded(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() > 4 && equalsIgnoringCase(parts[i].substr(0, 4), "ext=")) {
      number += " ext. " + percentDecoded(parts[i].substr(4));
    }
  }
  return number;
}

PhoneKind phoneKindOf(const Types& types) {
  if (types.cell) return PhoneKind::Mobile;
  // A fax or a pager is no number to call for a parcel.
  if ((types.fax || types.pager) && !types.voice) return PhoneKind::Other;
  if (types.home) return PhoneKind::Home;
  if (types.work) return PhoneKind::Work;
  return PhoneKind::Other;
}

// An address book's label for a group stands for the types its properties lack.
void applyGroupLabels(std::vector<Property>& properties, std::size_t card, bool charsets, bool& readWindows1252) {
  for (Property& label : properties) {
    if (label.kept != Kept::Label || label.group.empty()) continue;
    const Types types = typesOfLabel(unescaped(decodedValue(label, card, charsets, readWindows1252)));
    for (Property& property : properties) {
      if (property.group == label.group && !property.types.any()) property.types = types;
    }
  }
}

// Whether a component may be a list: in every version but 2.1.
bool componentsAreLists(const std::vector<Property>& properties) {
  bool lists = true;
  for (const Property& version : properties) {
    if (version.kept == Kept::Version) lists = trimmed(version.value) != "2.1";
  }
  return lists;
}

// The contact a card's properties make, one property at a time: the first FN, N and ORG, the
// preferred address of each kind (or the first one), and every phone, the most preferred one
// marked.
class CardContact {
 public:
  explicit CardContact(bool lists) : lists_(lists) {}

  void add(const Property& property, const std::string& value) {
    switch (property.kept) {
      case Kept::FN:
        if (contact_.formattedName.empty()) contact_.formattedName = oneLine(unescaped(value), " ");
        break;
      case Kept::N:
        addName(value);
        break;
      case Kept::ORG:
        if (contact_.organization.empty()) {
          const std::vector<std::string_view> units = splitUnescaped(value, ';');
          contact_.organization = oneLine(unescaped(units.front()), " ");
          if (units.size() > 1) contact_.department = oneLine(unescaped(units[1]), " ");
        }
        break;
      case Kept::ADR:
        addAddress(property, value);
        break;
      case Kept::TEL:
        addPhone(property, value);
        break;
      case Kept::Label:
      case Kept::Version:
        break;
    }
  }

  Contact finish() {
    // The most preferred number is the primary one; 4.0's PREF=2 is not when a PREF=1 is there.
    for (std::size_t i = 0; i < contact_.phones.size(); ++i) {
      contact_.phones[i].preferred = bestPhone_ != kNotPreferred && phonePreferences_[i] == bestPhone_;
    }
    return std::move(contact_);
  }

 private:
  struct Slot {
    int preference = kNotPreferred;
    bool filled = false;
  };

  void addName(std::string_view value) {
    if (named_) return;
    named_ = true;
    const Parts parts{splitUnescaped(value, ';')};
    contact_.family = listComponent(parts[0], " ", lists_);
    contact_.given = listComponent(parts[1], " ", lists_);
    contact_.middle = listComponent(parts[2], " ", lists_);
    contact_.prefix = listComponent(parts[3], " ", lists_);
    contact_.suffix = listComponent(parts[4], " ", lists_);
  }

  void addAddress(const Property& property, std::string_view value) {
    PostalAddress address = addressOf(value, lists_);
    if (address.empty()) return;
    const bool home = property.types.home;
    const bool work = !home && property.types.work;
    Slot& slot = home ? home_ : work ? work_ : other_;
    // The preferred address of its kind, or the first one.
    if (!slot.filled || property.preference < slot.preference) {
      (home ? contact_.home : work ? contact_.work : contact_.other) = std::move(address);
      slot.preference = property.preference;
      slot.filled = true;
    }
  }

  void addPhone(const Property& property, std::string_view value) {
    std::string text = oneLine(unescaped(value), " ");
    if (text.size() >= 4 && equalsIgnoringCase(std::string_view(text).substr(0, 4), "tel:")) text = numberOfTelUri(text);
    if (trimmed(text).empty()) return;
    contact_.phones.push_back({phoneKindOf(property.types), false, std::string(trimmed(text))});
    phonePreferences_.push_back(property.preference);
    bestPhone_ = std::min(bestPhone_, property.preference);
  }

  Contact contact_;
  bool lists_;
  bool named_ = false;
  Slot home_, work_, other_;
  int bestPhone_ = kNotPreferred;
  std::vector<int> phonePreferences_;
};

Contact contactOf(std::vector<Property>& properties, std::size_t card, bool charsets, bool& readWindows1252) {
  applyGroupLabels(properties, card, charsets, readWindows1252);
  CardContact contact(componentsAreLists(properties));
  for (Property& property : properties) {
    if (property.kept == Kept::Label || property.kept == Kept::Version) continue;
    contact.add(property, decodedValue(property, card, charsets, readWindows1252));
  }
  return contact.finish();
}

}  // namespace

VCardError::VCardError(std::size_t card, std::size_t line, const std::string& problem)
    : std::runtime_error((card ? "card " + std::to_string(card) + ", line " : "line ") + std::to_string(line) + ": " +
                         problem),
      card(card),
      line(line) {}

bool startsWithVCard(std::string_view firstBytes) {
  std::string narrowed;
  if (firstBytes.substr(0, 2) == "\xFF\xFE" || firstBytes.substr(0, 2) == "\xFE\xFF") {
    // The ASCII of UTF-16: every other byte, the low one.
    const std::size_t low = firstBytes[0] == '\xFF' ? 0 : 1;
    for (std::size_t i = 2 + low; i < firstBytes.size(); i += 2) narrowed += firstBytes[i];
    firstBytes = narrowed;
  }
  std::string_view text = withoutByteOrderMarks(firstBytes);
  while (!text.empty() && (isBlank(text.front()) || text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  constexpr std::string_view kBegin = "BEGIN:VCARD";
  return text.size() >= kBegin.size() && equalsIgnoringCase(text.substr(0, kBegin.size()), kBegin);
}

// One line of the file as it stands, without its line end (CR LF, LF or a lone CR). Only the
// first kLongestProperty bytes are kept; what is needed of a line passed over is kept apart.
struct VCardReader::PhysicalLine {
  std::string text;
  bool cut = false;  // longer than what `text` holds
  bool unfinished = false;  // cut, and the rest of it not read yet (see finishLine)
  std::size_t startsAt = 0;  // the bytes of lines read before it (without their line ends)
  bool empty = true;
  bool colon = false;
  char last = 0;
};

bool VCardReader::readPhysicalLine(PhysicalLine& line, bool keep) {
  line.text.clear();
  line.cut = false;
  line.empty = true;
  line.colon = false;
  line.last = 0;
  line.unfinished = false;
  if (!input_.fill()) return false;
  ++line_;
  line.startsAt = lineBytes_;
  readLineOn(line, keep);
  return true;
}

void VCardReader::readLineOn(PhysicalLine& line, bool keep) {
  while (input_.fill()) {
    const std::string_view rest = std::string_view(input_.piece).substr(input_.at);
    // The line ends at its LF, or at a CR before it (both looked for no further than the LF).
    const std::size_t lineEnd = std::min(rest.find('\n'), rest.substr(0, rest.find('\n')).find('\r'));
    std::string_view piece = rest.substr(0, lineEnd);
    const std::size_t room = kLongestProperty - std::min(kLongestProperty, line.text.size());
    // A line kept stops where it is full, the rest of it unread.
    line.unfinished = keep && piece.size() > room;
    if (line.unfinished) piece = piece.substr(0, room);
    if (!piece.empty()) {
      if (line.empty && !std::all_of(piece.begin(), piece.end(), isBlank)) line.empty = false;
      if (!line.colon && piece.find(':') != std::string_view::npos) line.colon = true;
      line.last = piece.back();
      if (keep) line.text.append(piece);
    }
    input_.at += piece.size();
    lineBytes_ += piece.size();
    if (line.unfinished) {
      line.cut = true;
      return;
    }
    if (lineEnd == std::string_view::npos) continue;
    const char end = input_.piece[input_.at++];
    if (end == '\r' && input_.fill() && input_.piece[input_.at] == '\n') ++input_.at;
    return;
  }
}

void VCardReader::finishLine(PhysicalLine& line) {
  if (line.unfinished) readLineOn(line, false);
}

VCardError VCardReader::tooLong(const PropertyStart& start) const {
  return VCardError(cards_, start.line, "a property over " + std::to_string(kLongestProperty) + " bytes");
}

bool VCardReader::nextIsContinuation() {
  if (!input_.fill()) return false;
  return input_.piece[input_.at] == ' ' || input_.piece[input_.at] == '\t';
}

bool VCardReader::findCardStart(PhysicalLine& line) {
  for (;;) {
    if (!readPhysicalLine(line, true)) return false;
    std::string_view text = line.text;
    if (line_ == 1) text = withoutByteOrderMarks(text);
    text = trimmed(text);
    if (text.empty()) {
      finishLine(line);
      continue;
    }
    if (equalsIgnoringCase(text, "BEGIN:VCARD")) return true;
    if (line_ == 1 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
      throw VCardError(0, line_, "the file is in UTF-16; vCards are read in UTF-8 or the CHARSET each value names");
    }
    throw VCardError(0, line_, shownLine(text) + " stands outside a card (a card starts with BEGIN:VCARD)");
  }
}

std::size_t VCardReader::readHeader(PhysicalLine& line, std::string& header) {
  const std::size_t start = line_;
  header.swap(line.text);
  std::optional<std::size_t> colon = headerEnd(header);
  // Parameters folded onto the next line: rare, but a fold may fall anywhere.
  while (!colon && !line.cut && nextIsContinuation() && header.size() < kLongestProperty) {
    readPhysicalLine(line, true);
    header.append(line.text, 1);
    colon = headerEnd(header);
  }
  if (!colon) {
    if (line.cut) throw VCardError(cards_, start, "a line over " + std::to_string(kLongestProperty) + " bytes");
    throw VCardError(cards_, start, shownLine(header) + " is no property: it has no colon");
  }
  return *colon;
}

void VCardReader::readRestOfValue(PhysicalLine& line, bool quotedPrintable, bool keep, const PropertyStart& start,
                                  std::string& value) {
  // A property kept counts its bytes as they are written, line by line as they arrive, and is
  // refused as soon as they pass what a property holds: an endless fold or an endless run of
  // soft line breaks (even empty ones, which add nothing to the value) ends with the refusal,
  // having held no more than the limit and one line.
  auto refuseIfLong = [&] {
    if (keep && (line.cut || lineBytes_ - start.bytes > kLongestProperty)) throw tooLong(start);
  };
  refuseIfLong();
  char last = line.last;
  for (;;) {
    if (quotedPrintable && last == '=') {
      if (!readPhysicalLine(line, keep)) break;
      if (keep) {
        value.pop_back();
        value += line.text;
      }
    } else if (nextIsContinuation()) {
      readPhysicalLine(line, keep);
      if (keep) value.append(line.text, std::min<std::size_t>(1, line.text.size()));
    } else {
      break;
    }
    refuseIfLong();
    last = line.last;
  }
}

bool VCardReader::next(Contact& contact, std::size_t& number) {
  PhysicalLine line;
  if (!findCardStart(line)) return false;
  number = ++cards_;
  const std::size_t begun = line_;

  std::vector<Property> properties;
  std::size_t keptBytes = 0;
  std::size_t nested = 0;  // cards inside this one (2.1's AGENT), passed over
  bool base64Tail = false;

  std::string header;
  for (;;) {
    if (!readPhysicalLine(line, true)) {
      throw VCardError(cards_, begun, "the card has no END:VCARD: the file ends inside it");
    }
    // Whether a line is blank, or holds a colon, is known once it is read to its end.
    if (line.unfinished && (line.empty || (base64Tail && !line.colon))) finishLine(line);
    if (line.empty) {
      base64Tail = false;
      continue;
    }
    // 2.1 ends a base64 value with a blank line and need not fold it: lines without a colon
    // up to there still belong to it.
    if (base64Tail && !line.colon) continue;
    base64Tail = false;
    const std::size_t start = line_;
    const PropertyStart propertyStart{start, line.startsAt};
    const std::size_t colon = readHeader(line, header);
    Property property;
    property.line = start;
    const std::string name = readPropertyHeader(std::string_view(header).substr(0, colon), property);
    if (line.unfinished) {
      // A line too long for what is kept: a property kept is refused at once, however long
      // the line goes on; any other is passed over to the line's end.
      if (!nested && keptNamed(name) && !property.base64) throw tooLong(propertyStart);
      finishLine(line);
    }
    const std::string_view firstValue = std::string_view(header).substr(colon + 1);
    const Boundary boundary = cardBoundary(name, firstValue, nested);
    if (boundary == Boundary::End) break;
    if (boundary == Boundary::Inner) continue;

    const std::optional<Kept> kept = nested ? std::nullopt : keptNamed(name);
    const bool keep = kept && !property.base64;
    std::string value;
    if (keep) value = firstValue;
    readRestOfValue(line, property.quotedPrintable, keep, propertyStart, value);
    base64Tail = property.base64;
    if (!keep) continue;
    // Each property kept counts its room as well as its value, so that a card of countless
    // empty ones is bounded too.
    keptBytes += value.size() + kPropertyRoom;
    if (keptBytes > kMostKeptPerCard) {
      throw VCardError(cards_, start, "the card holds over " + std::to_string(kMostKeptPerCard) +
                                          " bytes of names, addresses and numbers");
    }
    property.kept = *kept;
    property.value = std::move(value);
    properties.push_back(std::move(property));
  }

  contact = contactOf(properties, cards_, charsets_ == Charsets::Read, readWindows1252_);
  return true;
}

}  // namespace bulk
