// Arbitrary typed names through the disk-name conversion and the host name.
//
// Checked: a name is either malformed, a bad file name only for a communications port with a
// long setting, or converted into fields of bytes from 32 up without a dot; its host name is
// UTF-8 that gives back exactly the trimmed fields; and a host name that the listing would
// accept converts back to the very same disk name, so every name shown can be opened.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "console/disk.h"
#include "console/disk_name.h"

namespace {

using console::DiskName;
using console::NameConversion;
using console::Text;

void check(bool ok) {
  if (!ok) std::abort();
}

bool startsWithPort(const Text& text) {
  if (text.size() < 5 || text[4] != ':') return false;
  const auto up = [&](std::size_t i) { return static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]); };
  return up(0) == 'C' && up(1) == 'O' && up(2) == 'M' && (text[3] == '1' || text[3] == '2');
}

template <std::size_t N>
Text trimmed(const std::array<std::uint8_t, N>& field) {
  Text t(field.begin(), field.end());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;
  const Text typed(reinterpret_cast<const char*>(data), size);
  const NameConversion conversion = console::convertName(typed);
  if (conversion.status == NameConversion::Status::BadFileName) {
    check(startsWithPort(typed) && typed.size() > 5 + 64);
    return 0;
  }
  if (conversion.status != NameConversion::Status::Ok || conversion.name.isDevice()) return 0;

  const DiskName& name = conversion.name;
  check(name.drive <= 25);
  for (std::uint8_t c : name.name) check(c >= 32 && c != '.');
  for (std::uint8_t c : name.extension) check(c >= 32 && c != '.');

  const std::string host = console::hostName(name);
  const Text extension = trimmed(name.extension);
  const Text expected = trimmed(name.name) + (extension.empty() ? "" : "." + extension);
  const std::optional<Text> back = console::bytesOfHostName(host);
  check(back.has_value() && *back == expected);
  check(name.entryText().size() == 12);

  // What the listing accepts of that host file.
  const NameConversion again = console::convertName(*back);
  if (again.status == NameConversion::Status::Ok && !again.name.isDevice() && again.name.drive == 0 &&
      console::hostName(again.name) == host) {
    DiskName same = name;
    same.drive = 0;
    check(again.name == same);
  }
  return 0;
}
