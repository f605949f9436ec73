#pragma once
// File names as the user types them, turned into the fixed disk form that every file
// operation uses: a drive, an 8-byte name field and a 3-byte extension field, or a device.
// The host file of a disk name is named by its fields, trimmed, in UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"

namespace console {

enum class Device : std::uint8_t { None, Kybd, Scrn, Lpt1, Lpt2, Lpt3, Cas1, Com1, Com2 };

// The drive the program runs on (C); drive 0 stands for it.
constexpr std::uint8_t kCurrentDrive = 3;

struct DiskName {
  static constexpr std::size_t kNameSize = 8;
  static constexpr std::size_t kExtensionSize = 3;

  Device device = Device::None;
  std::uint8_t drive = 0;  // 0 for the current drive, 1 to 25 for A to Y
  std::array<std::uint8_t, kNameSize> name{};
  std::array<std::uint8_t, kExtensionSize> extension{};

  bool isDevice() const { return device != Device::None; }
  // The drive with 0 replaced by the current drive, as files are compared.
  std::uint8_t actualDrive() const { return drive == 0 ? kCurrentDrive : drive; }
  // The 12 characters of a listing entry: the name field, a dot (or a blank when the
  // extension field starts with a blank), the extension field.
  Text entryText() const;

  friend bool operator==(const DiskName&, const DiskName&) = default;
};

// The conversion without raising. A "COM1" or "COM2" name with a part of 65 bytes or more
// after the colon is a bad file name rather than a malformed one.
struct NameConversion {
  enum class Status : std::uint8_t { Ok, Malformed, BadFileName };
  Status status = Status::Malformed;
  DiskName name;
};
NameConversion convertName(const Text& text);

// The conversion as the file operations use it: nothing when the name is malformed; raises
// 64 "Bad file name" for a communications device name with too long a part after the colon.
std::optional<DiskName> toDiskName(const Text& text);

// The host file name of a disk file: the name field without trailing blanks and, when the
// extension field is not all blank, a dot and the extension field without trailing blanks.
// Bytes 128 to 255 become their code page 437 characters in UTF-8; letter case is kept.
std::string hostName(const DiskName& name);

// The bytes a host file name stands for: UTF-8 characters of code page 437 back to their
// bytes. Nothing when the host name holds a character the code page lacks or is not UTF-8.
std::optional<Text> bytesOfHostName(std::string_view host);

}  // namespace console
