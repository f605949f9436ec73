#pragma once
// Numbered sequential text files (see sequential_file.h for their lines, blocks and safe
// save); a name may also select a device: KYBD: to read keys, SCRN: and LPT1: to LPT3: to
// write lines. A file being written takes its name only when it is closed.
//
// A file opened for writing under a name that must be new (SaveMode::NewName) fails to close
// with error 58 "File already exists" when a file took the name meanwhile; that file is left
// alone.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "console/disk.h"
#include "console/sequential_file.h"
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

  // The lines of the file open under `number`, for a reader or writer of lines; each line
  // goes through readLine, atEnd and writeLine above, with their checks.
  class Lines final : public LineReader, public LineWriter {
   public:
    Lines(TextFile& files, int number) : files_(files), number_(number) {}
    Text readLine() override { return files_.readLine(number_); }
    bool atEnd() override { return files_.atEnd(number_); }
    void writeLine(const Text& text) override { files_.writeLine(number_, text); }

   private:
    TextFile& files_;
    int number_;
  };
  Lines lines(int number);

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
