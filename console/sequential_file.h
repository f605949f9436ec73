#pragma once
// Sequential text files on a disk: lines ended by 13, 10, the data closed by a 26, moved to
// and from the disk in whole blocks of 128 bytes. The numbered files (TextFile) and every
// reader and writer of label files stand on these; they need only the Disk.
//
// A file being written takes its name only when it is finished: until then a file of that
// name is left as it was, and a save that fails never costs the old file.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/disk.h"
#include "console/text.h"

namespace console {

// A line reads back as one line of at most this many bytes; a longer one reads as several.
inline constexpr std::size_t kLongestLine = 255;

// Where lines are read from: a disk file, or a numbered file that may be a device.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // The next line; raises 62 "Input past end" when the data has ended.
  virtual Text readLine() = 0;
  // Whether the data has ended, without taking a byte.
  virtual bool atEnd() = 0;
};

// Where lines are written to.
class LineWriter {
 public:
  virtual ~LineWriter() = default;
  virtual void writeLine(const Text& text) = 0;
};

// The bytes a line is read from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte of the data, or nothing once it has ended; a 26 ends it for good.
  virtual std::optional<std::uint8_t> take() = 0;
  // Whether the byte after a line end may be looked at and given back: a disk file's can, a
  // keyboard's cannot (it would wait for one more key).
  virtual bool looksAhead() const = 0;
  // Gives the byte just taken back, for the next take.
  virtual void giveBack() = 0;
};

// One line by the reading rules: it ends at a 13 (with the 10 after it), at the end of the
// data or at its 255th byte; a 10 of its own is data, and so is the byte right after it; zero
// bytes are passed over. Raises 62 when the data has ended before the line.
Text readTextLine(ByteSource& source);

// A disk file read from its start. The first block is read at once.
class SequentialReader final : public LineReader, private ByteSource {
 public:
  // Raises the disk's error when the file cannot be opened or its first block read; nothing
  // is left open then. `longReadWatch`, when given and set, is called every so many blocks of
  // a read that goes on through many of them.
  SequentialReader(Disk& disk, int drive, const std::string& host,
                   const std::function<void()>* longReadWatch = nullptr);
  ~SequentialReader() override;
  SequentialReader(const SequentialReader&) = delete;
  SequentialReader& operator=(const SequentialReader&) = delete;

  Text readLine() override { return readTextLine(*this); }
  bool atEnd() override;

 private:
  std::optional<std::uint8_t> take() override;
  bool looksAhead() const override { return true; }
  void giveBack() override { --taken_; }
  // Reads the next block into the buffer, zeroed first; the host error, or 0.
  int readNextBlock();
  // Whether the buffer holds a byte to take; reads the next block when it is used up.
  bool refill();

  Disk& disk_;
  Disk::Handle handle_ = -1;
  const std::function<void()>* longReadWatch_;
  std::array<std::uint8_t, kBlockSize> buffer_{};
  std::size_t count_ = 0;  // the bytes the last block delivered
  std::size_t taken_ = 0;  // the bytes of the buffer already taken
  bool ended_ = false;
  std::uint32_t blocksSinceLook_ = 0;
};

// The save of a disk file: its blocks go to a temporary file that is put in place of the
// file of that name when the save is finished.
class SequentialWriter final : public LineWriter {
 public:
  // Raises the disk's error when the temporary file cannot be made.
  SequentialWriter(Disk& disk, int drive, const std::string& host, SaveMode mode);
  // A save not finished is dropped: the file of that name is left as it was.
  ~SequentialWriter() override;
  SequentialWriter(const SequentialWriter&) = delete;
  SequentialWriter& operator=(const SequentialWriter&) = delete;

  // The text and a line end. After a failure, raises that failure's number again.
  void writeLine(const Text& text) override;
  // The closing 26, the last block whole, the flush, and the new file put in place of the
  // old one in one step. Nothing for a save a failure gave up.
  void finish();
  // The error number that gave the save up (its temporary file is gone then), or 0.
  int lost() const { return lost_; }

 private:
  // A failed block, flush or rename: the save is given up and the file of that name keeps
  // what it held.
  [[noreturn]] void fail(int err);
  void writeBuffer();
  void put(std::uint8_t byte);

  Disk& disk_;
  Disk::Handle handle_ = -1;
  std::array<std::uint8_t, kBlockSize> buffer_{};
  std::size_t count_ = 0;  // the bytes in the buffer
  int lost_ = 0;
  bool finished_ = false;
};

}  // namespace console
