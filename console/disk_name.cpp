#include "console/disk_name.h"

#include "console/code_page.h"
#include "console/run_error.h"

namespace console {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kDot = '.';
constexpr std::size_t kFieldsSize = DiskName::kNameSize + DiskName::kExtensionSize;
// The part after "COM1:" or "COM2:" is passed to the port unconverted, and must stay short.
constexpr std::size_t kLongestPortPart = 64;

struct DeviceEntry {
  const char* word;
  Device device;
};
constexpr DeviceEntry kDevices[] = {
    {"KYBD", Device::Kybd}, {"SCRN", Device::Scrn}, {"LPT1", Device::Lpt1}, {"LPT2", Device::Lpt2},
    {"LPT3", Device::Lpt3}, {"CAS1", Device::Cas1}, {"COM1", Device::Com1}, {"COM2", Device::Com2},
};

std::uint8_t upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

// The device whose name the word is, in any letter case; None when there is none.
Device deviceNamed(std::string_view word) {
  for (const DeviceEntry& entry : kDevices) {
    const std::string_view name = entry.word;
    if (word.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      same = upper(static_cast<std::uint8_t>(word[i])) == static_cast<std::uint8_t>(name[i]);
    }
    if (same) return entry.device;
  }
  return Device::None;
}

// The drive a one-byte drive part names, or nothing for a byte that names no drive.
std::optional<std::uint8_t> driveNamed(std::uint8_t c) {
  if (c == '@') return 0;
  const std::uint8_t u = upper(c);
  if (u >= 'A' && u <= 'Y') return static_cast<std::uint8_t>(u - 'A' + 1);
  return std::nullopt;  // "Z" and every other byte
}

// Fills the name and extension fields from the name part; false when it is malformed.
bool fillFields(std::string_view part, DiskName& out) {
  std::array<std::uint8_t, kFieldsSize> fields;
  fields.fill(kBlank);
  std::size_t n = 0;
  for (std::size_t i = 0; i < part.size() && n < kFieldsSize; ++i) {
    const auto c = static_cast<std::uint8_t>(part[i]);
    if (c < 32) return false;
    if (c == kDot) {
      if (n == 0 || n > DiskName::kNameSize) return false;  // nothing before it, or inside the extension
      n = DiskName::kNameSize;                            // the rest of the name field stays blank
      continue;
    }
    fields[n++] = c;
  }
  std::copy(fields.begin(), fields.begin() + DiskName::kNameSize, out.name.begin());
  std::copy(fields.begin() + DiskName::kNameSize, fields.end(), out.extension.begin());
  return true;
}

template <std::size_t N>
void appendTrimmed(std::string& out, const std::array<std::uint8_t, N>& field) {
  std::size_t end = N;
  while (end > 0 && field[end - 1] == kBlank) --end;
  for (std::size_t i = 0; i < end; ++i) {
    const std::uint8_t c = field[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      appendUtf8(out, toUnicode(c));
    }
  }
}

}  // namespace

Text DiskName::entryText() const {
  Text entry(name.begin(), name.end());
  entry += extension[0] == kBlank ? ' ' : '.';
  entry.append(extension.begin(), extension.end());
  return entry;
}

NameConversion convertName(const Text& text) {
  NameConversion result;
  std::string_view part = text;
  const std::size_t colon = part.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view before = part.substr(0, colon);
    part = part.substr(colon + 1);
    if (before.empty()) return result;
    if (before.size() == 1) {
      const auto drive = driveNamed(static_cast<std::uint8_t>(before[0]));
      if (!drive) return result;
      result.name.drive = *drive;
    } else {
      result.name.device = deviceNamed(before);
      if (result.name.device == Device::None) return result;
      if (result.name.device == Device::Com1 || result.name.device == Device::Com2) {
        // The rest is the port's own setting, not a file name.
        result.status = part.size() > kLongestPortPart ? NameConversion::Status::BadFileName
                                                       : NameConversion::Status::Ok;
        return result;
      }
    }
  }
  if (!fillFields(part, result.name)) return result;
  if (result.name.isDevice()) {
    // The name after a device's colon must be well formed, but names nothing.
    result.name.name.fill(kBlank);
    result.name.extension.fill(kBlank);
  }
  result.status = NameConversion::Status::Ok;
  return result;
}

std::optional<DiskName> toDiskName(const Text& text) {
  const NameConversion conversion = convertName(text);
  switch (conversion.status) {
    case NameConversion::Status::Ok:
      return conversion.name;
    case NameConversion::Status::BadFileName:
      raiseError(errors::kBadFileName);
    case NameConversion::Status::Malformed:
      break;
  }
  return std::nullopt;
}

std::string hostName(const DiskName& name) {
  std::string host;
  appendTrimmed(host, name.name);
  bool blankExtension = true;
  for (std::uint8_t c : name.extension) blankExtension = blankExtension && c == kBlank;
  if (!blankExtension) {
    host += '.';
    appendTrimmed(host, name.extension);
  }
  return host;
}

std::optional<Text> bytesOfHostName(std::string_view host) {
  Text bytes;
  bytes.reserve(host.size());
  std::size_t at = 0;
  while (at < host.size()) {
    // Only the shortest form of a code point, whole, is a character of a name.
    const DecodedUtf8 c = decodeUtf8(host.substr(at));
    if (c.status != DecodedUtf8::Status::Complete) return std::nullopt;
    at += c.length;
    if (c.character < 0x80) {
      bytes += static_cast<char>(c.character);
      continue;
    }
    // Only the upper half of the code page stands for itself in a host name.
    const auto byte = fromUnicode(c.character);
    if (!byte || *byte < 0x80) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

}  // namespace console
