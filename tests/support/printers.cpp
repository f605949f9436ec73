/*
 * Turns values into the text GoogleTest shows in a failure: enum values through name tables
 * indexed by their number, character codes through one shared helper, and strings through
 * testing::PrintToString, so that they come quoted and escaped. An enum value beyond its table
 * prints a fixed text ending in a question mark instead of reading past the end.
 */
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace console {

namespace {

constexpr const char* kNamedKeys[] = {"None", "Left", "Right", "Up", "Down", "Home", "End", "CtrlHome", "CtrlEnd",
                                      "CtrlLeft", "CtrlRight", "Insert", "Delete", "CtrlPgDn", "Other", "Suspend"};
// Stops the build when names and enumerators differ in number, provided Suspend stays the last
// enumerator. A changed order passes unnoticed, so keep the names in the enum's order.
static_assert(sizeof kNamedKeys / sizeof kNamedKeys[0] == static_cast<std::size_t>(NamedKey::Suspend) + 1);

// Indexed by the number of the Device, so the order must follow that enum.
constexpr const char* kDevices[] = {"None", "KYBD", "SCRN", "LPT1", "LPT2", "LPT3", "CAS1", "COM1", "COM2"};

// A code of the PC character set: its number, and the character itself where it is ASCII.
std::string codeText(std::uint8_t code) {
  std::string text = std::to_string(code);
  // Code 65 gives 65 'A', while 200 gives the number alone.
  if (code >= 32 && code < 127) text += std::string(" '") + static_cast<char>(code) + "'";
  return text;
}

}  // namespace

void PrintTo(NamedKey key, std::ostream* out) {
  const auto index = static_cast<std::size_t>(key);
  *out << (index < std::size(kNamedKeys) ? kNamedKeys[index] : "NamedKey?") ;
}

void PrintTo(const Key& key, std::ostream* out) {
  if (key.isCharacter()) {
    *out << "character " << codeText(key.code);
  } else {
    PrintTo(key.name, out);
  }
}

void PrintTo(const Cell& cell, std::ostream* out) { *out << "cell " << codeText(cell.code) << " attribute " << int(cell.attr); }

void PrintTo(const RunError& error, std::ostream* out) { *out << "error " << error.number << " at line " << error.line; }

void PrintTo(const PortResult& result, std::ostream* out) {
  *out << result.accepted << " bytes accepted, status " << int(result.status);
}

void PrintTo(const Date& date, std::ostream* out) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  *out << text;
}

void PrintTo(Device device, std::ostream* out) {
  const auto index = static_cast<std::size_t>(device);
  *out << (index < std::size(kDevices) ? kDevices[index] : "Device?");
}

void PrintTo(const DiskName& name, std::ostream* out) {
  if (name.isDevice()) {
    PrintTo(name.device, out);
    *out << ":";
    return;
  }
  // Drive 0 prints no letter; drive 3 gives 'A' + 2, so C and a colon.
  if (name.drive != 0) *out << static_cast<char>('A' + name.drive - 1) << ":";
  *out << testing::PrintToString(name.entryText());
}

}  // namespace console

namespace label {

void PrintTo(const LabelRecord& label, std::ostream* out) {
  *out << "{" << testing::PrintToString(label.line1) << ", " << testing::PrintToString(label.line2) << ", "
       << testing::PrintToString(label.line3) << ", " << testing::PrintToString(label.line4) << ", phone "
       << testing::PrintToString(label.phone) << "}";
}

}  // namespace label
