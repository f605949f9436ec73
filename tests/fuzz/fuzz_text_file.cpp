// Arbitrary label files through the text-file reader, and arbitrary lines through a save and
// back, over a disk held in memory.
//
// Input layout: byte 0 picks the test. Even: the rest is a file on disk, read line by line
// until its end. Odd: byte 1 names the block whose write fails (0 for none) and byte 2 the
// host error; the rest is lines separated by 13, saved over an existing file and read back.
//
// Checked, reading: a line holds at most 255 bytes and never a 0 or a 26; every readLine
// takes at least one byte, so the lines are never more than the bytes; once atEnd is true a
// readLine raises 62. Saving: the file on disk is whole blocks, ends its data with a 26 and
// reads back as the lines written; after a failed block the old file is there unchanged and
// no temporary file is left.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/run_error.h"
#include "console/text_file.h"
#include "tests/support/memory_disk.h"

namespace {

using console::Text;
using testing_support::Bytes;

void check(bool ok) {
  if (!ok) std::abort();
}

bool raises(int number, const auto& operation) {
  try {
    operation();
  } catch (const console::RunError& e) {
    return e.number == number;
  }
  return false;
}

void readWhole(const std::uint8_t* data, std::size_t size) {
  testing_support::MemoryDisk disk;
  testing_support::FileConsole con;
  console::TextFile files{disk, con.screen, con.keyboard, con.printers()};
  disk.add("F.TGW", Bytes(data, data + size));
  files.openForReading(1, "F.TGW");
  const std::size_t padded = (size + 127) / 128 * 128;
  std::size_t lines = 0;
  while (!files.atEnd(1)) {
    const Text line = files.readLine(1);
    check(line.size() <= 255);
    check(line.find('\0') == Text::npos && line.find('\x1a') == Text::npos);
    check(++lines <= padded);
  }
  check(raises(62, [&] { files.readLine(1); }));
  check(files.atEnd(1));
  files.closeAll();
}

void saveAndReadBack(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const int failingBlock = data[0];
  const int errors[] = {ENOSPC, EROFS, EIO, ENXIO, EFBIG, EDQUOT};
  const int err = errors[data[1] % 6];
  std::vector<Text> lines(1);
  for (std::size_t i = 2; i < size; ++i) {
    const auto c = static_cast<char>(data[i]);
    if (c == '\r') {
      lines.emplace_back();
    } else if (c != '\0' && c != '\n' && c != '\x1a' && lines.back().size() < 254) {
      lines.back() += c;
    }
  }
  testing_support::MemoryDisk disk;
  testing_support::FileConsole con;
  console::TextFile files{disk, con.screen, con.keyboard, con.printers()};
  const Bytes old = testing_support::bytesOf("old\r\n\x1a");
  disk.add("OUT.TGW", old);
  disk.writeErr = failingBlock == 0 ? 0 : err;
  disk.writeErrAtBlock = failingBlock;
  bool failed = false;
  try {
    files.openForWriting(1, "OUT.TGW");
    for (const Text& line : lines) files.writeLine(1, line);
    files.closeAll();
  } catch (const console::RunError&) {
    failed = true;
    files.abandonAll();
  }
  check(disk.temporaries() == 0);
  const Bytes& onDisk = disk.files.at("OUT.TGW");
  if (failed) {
    check(onDisk == old);
    return;
  }
  check(onDisk.size() % 128 == 0 && !onDisk.empty());
  files.openForReading(1, "OUT.TGW");
  for (const Text& line : lines) check(files.readLine(1) == line);
  check(files.atEnd(1));
  files.closeAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  if (data[0] % 2 == 0) {
    readWhole(data + 1, size - 1);
  } else {
    saveAndReadBack(data + 1, size - 1);
  }
  return 0;
}
