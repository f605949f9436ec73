#include "console/directory.h"

#include <optional>
#include <vector>

#include "console/disk.h"
#include "console/disk_name.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "console/text_file.h"

namespace console {

namespace {

using namespace errors;

constexpr int kEntryGap = 13;  // an entry and the blank after it

// One field of a pattern: "?" matches any byte, "*" any bytes to the field's end.
template <std::size_t N>
bool fieldMatches(const std::array<std::uint8_t, N>& pattern, const std::array<std::uint8_t, N>& field) {
  for (std::size_t i = 0; i < N; ++i) {
    if (pattern[i] == '*') return true;
    if (pattern[i] != '?' && pattern[i] != field[i]) return false;
  }
  return true;
}

// The disk name a host file is listed under: only one whose name converts back to that very
// host file, so that every name shown can be opened.
std::optional<DiskName> listedName(const std::string& host) {
  const std::optional<Text> bytes = bytesOfHostName(host);
  if (!bytes) return std::nullopt;
  const NameConversion conversion = convertName(*bytes);
  if (conversion.status != NameConversion::Status::Ok) return std::nullopt;
  const DiskName& name = conversion.name;
  if (name.isDevice() || name.drive != 0 || hostName(name) != host) return std::nullopt;
  return name;
}

}  // namespace

std::vector<DiskName> matchingNames(Disk& disk, const Text& pattern) {
  const std::optional<DiskName> wanted = toDiskName(pattern);
  if (!wanted || wanted->isDevice()) raiseError(kBadFileName);
  DiskResult<std::vector<DirEntry>> entries = disk.list(wanted->actualDrive());
  if (!entries.ok()) raiseDiskError(entries.err, DiskOp::List);

  std::vector<DiskName> found;
  for (const DirEntry& entry : entries.value) {
    if (!entry.regular) continue;
    const std::optional<DiskName> name = listedName(entry.name);
    if (name && fieldMatches(wanted->name, name->name) && fieldMatches(wanted->extension, name->extension)) {
      found.push_back(*name);
    }
  }
  return found;
}

Directory::Directory(Disk& disk, Screen& screen, TextFile& files) : disk_(disk), screen_(screen), files_(files) {}

std::vector<DiskName> Directory::matching(const Text& pattern) { return matchingNames(disk_, pattern); }

void Directory::list(const Text& pattern) {
  const std::vector<DiskName> found = matching(pattern);
  if (found.empty()) raiseError(kFileNotFound);

  for (const DiskName& name : found) {
    const Text entry = name.entryText();
    for (std::size_t i = 0; i < entry.size(); ++i) screen_.putChar(codeAt(entry, i));
    // Another entry only starts where it fits whole on the row.
    if (screen_.cursorColumn() - 1 + kEntryGap >= Screen::kColumns) {
      screen_.endLine();
    } else {
      screen_.putChar(' ');
    }
  }
  if (screen_.cursorColumn() != 1) screen_.endLine();
}

void Directory::remove(const Text& name) {
  const std::optional<DiskName> diskName = toDiskName(name);
  if (!diskName || diskName->isDevice()) raiseError(kBadFileName);
  const int drive = diskName->actualDrive();
  const std::string host = hostName(*diskName);
  const DiskResult<FileKind> kind = disk_.inspect(drive, host);
  if (!kind.ok()) raiseDiskError(kind.err, DiskOp::Inspect);
  if (kind.value != FileKind::Regular) raiseError(kFileNotFound);
  DiskName resolved = *diskName;
  resolved.drive = static_cast<std::uint8_t>(drive);
  if (files_.isOpen(resolved)) raiseError(kAlreadyOpen);
  if (const int err = disk_.remove(drive, host)) {
    if (const int number = toErrorNumber(err, DiskOp::Remove)) raiseError(static_cast<std::uint16_t>(number));
  }
}

}  // namespace console
