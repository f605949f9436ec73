#pragma once
// Numbered sequential text files: lines ended by 13, 10, a closing 26, and data moved to and
// from the disk in whole blocks of 128 bytes. A name may also select a device. A file being
// written takes its name only when it is closed: until then a file of that name is left as
// it was, and a save that fails never costs the old file.
//
// A file opened for writing under a name that must be new (SaveMode::NewName) fails to close
// with error 58 "File already exists" when a file took the name meanwhile; that file is left
// alone.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "console/disk.h"
#include "console/text.h"

namespace console {

struct DiskName;
class Screen;
class Keyboard;
class Printer;

class TextFile {
 public:
  // printers[0] to printers[2] are LPT1 to LPT3; each is a printer the machine may lack.
  TextFile(Disk& disk, Screen& screen, Keyboard& keyboard, std::array<Printer*, 3> printers);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void openForWriting(int number, const Text& name, SaveMode mode = SaveMode::Replace);
  void openForReading(int number, const Text& name);
  void writeLine(int number, const Text& text);
  Text readLine(int number);
  bool atEnd(int number);
  void closeAll();

  // After an error cut a read or a save short: files open for reading are closed, files
  // open for writing are discarded and the file of that name on disk is left as it was.
  void abandonAll();

  // Whether a disk file of that name (its drive not 0) is open, in either direction.
  bool isOpen(const DiskName& name) const;

  // Called every so many blocks of a read that goes on through many of them (a huge file of
  // zero bytes, which make no line): the place to act on a stop from outside or a Break,
  // which may end the program there.
  void setLongReadWatch(std::function<void()> look);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace console
