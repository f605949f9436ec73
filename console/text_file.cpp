#include "console/text_file.h"

#include <list>
#include <optional>

#include "console/disk.h"
#include "console/disk_name.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/run_error.h"
#include "console/screen.h"

namespace console {

namespace {

using namespace errors;

constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 127;
constexpr std::size_t kLongestLine = 255;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEndOfData = 26;
// How many blocks a read goes through between two looks of the long-read watch: a look costs
// a system call or two, a block a copy of 128 bytes.
constexpr std::uint32_t kBlocksBetweenLooks = 16;


enum class Direction : std::uint8_t { Reading, Writing };

struct OpenFile {
  int number = 0;
  Direction direction = Direction::Reading;
  DiskName name;  // its drive is never 0; or the device
  Disk::Handle handle = -1;
  std::array<std::uint8_t, kBlockSize> buffer{};
  // Writing: the bytes in the buffer. Reading: the bytes the last block delivered.
  std::size_t count = 0;
  std::size_t taken = 0;  // reading: the bytes of the buffer already taken
  bool ended = false;     // reading: the data has ended
  std::uint32_t blocksSinceLook = 0;  // reading: blocks read since the long-read watch looked
  // Writing: the error that lost the data written so far; the file only waits to be closed.
  int lost = 0;

  bool isDevice() const { return name.isDevice(); }
};

int printerIndex(Device device) {
  switch (device) {
    case Device::Lpt1:
      return 0;
    case Device::Lpt2:
      return 1;
    case Device::Lpt3:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

struct TextFile::Impl {
  Disk& disk;
  Screen& screen;
  Keyboard& keyboard;
  std::array<Printer*, 3> printers;
  std::list<OpenFile> files;  // the most recently opened first
  std::function<void()> longReadWatch;

  OpenFile* find(int number) {
    for (OpenFile& file : files) {
      if (file.number == number) return &file;
    }
    return nullptr;
  }

  OpenFile& openFile(int number) {
    OpenFile* file = find(number);
    if (file == nullptr) raiseError(kBadFileNumber);
    return *file;
  }

  Printer* printerFor(Device device) const {
    const int index = printerIndex(device);
    if (index < 0) return nullptr;
    Printer* printer = printers[static_cast<std::size_t>(index)];
    return (printer != nullptr && printer->available()) ? printer : nullptr;
  }

  // The checks both directions of opening make first; the converted name.
  DiskName checkOpening(int number, const Text& name) {
    const std::optional<DiskName> converted = toDiskName(name);
    if (!converted || number < kFirstNumber || number > kLastNumber) raiseError(kBadFileNumber);
    if (find(number) != nullptr) raiseError(kAlreadyOpen);
    DiskName result = *converted;
    if (!result.isDevice()) result.drive = result.actualDrive();
    return result;
  }

  // Opening a device: whether the device exists and may be opened in this direction.
  void checkDevice(Device device, Direction direction) const {
    switch (device) {
      case Device::Cas1:
      case Device::Com1:
      case Device::Com2:
        raiseError(kDeviceUnavailable);
      case Device::Lpt1:
      case Device::Lpt2:
      case Device::Lpt3:
        if (printerFor(device) == nullptr) raiseError(kDeviceUnavailable);
        if (direction != Direction::Writing) raiseError(kBadFileMode);
        return;
      case Device::Scrn:
        if (direction != Direction::Writing) raiseError(kBadFileMode);
        return;
      case Device::Kybd:
        if (direction != Direction::Reading) raiseError(kBadFileMode);
        return;
      case Device::None:
        return;
    }
  }

  void enter(OpenFile file) { files.push_front(std::move(file)); }

  void forget(const OpenFile& file) {
    files.remove_if([&](const OpenFile& f) { return &f == &file; });
  }

  // --- reading ---

  // Reads the next block into the buffer, zeroed first; the host error, or 0.
  int readNextBlock(OpenFile& file) {
    file.buffer.fill(0);
    const DiskResult<std::size_t> read = disk.readBlock(file.handle, file.buffer);
    if (!read.ok()) return read.err;
    // A short block at the physical end reads as if filled with zero bytes.
    file.count = read.value == 0 ? 0 : kBlockSize;
    file.taken = 0;
    file.ended = file.count == 0;
    return 0;
  }

  // Whether the buffer holds a byte to take; reads the next block when it is used up.
  bool refill(OpenFile& file) {
    if (file.ended) return false;
    if (file.taken < file.count) return true;
    if (++file.blocksSinceLook == kBlocksBetweenLooks) {
      file.blocksSinceLook = 0;
      if (longReadWatch) longReadWatch();
    }
    if (const int err = readNextBlock(file)) raiseDiskError(err, DiskOp::ReadBlock);
    return !file.ended;
  }

  // The next byte of the data, or nothing once it has ended; a 26 ends it for good.
  std::optional<std::uint8_t> take(OpenFile& file) {
    std::uint8_t byte = 0;
    if (file.isDevice()) {
      if (file.ended) return std::nullopt;
      byte = keyboard.readKeyByte();
    } else {
      if (!refill(file)) return std::nullopt;
      byte = file.buffer[file.taken++];
    }
    if (byte == kEndOfData) {
      file.ended = true;
      return std::nullopt;
    }
    return byte;
  }

  Text readLine(OpenFile& file) {
    std::optional<std::uint8_t> byte = take(file);
    if (!byte) raiseError(kInputPastEnd);
    Text line;
    bool afterLineFeed = false;  // the byte right after a 10 is data, whatever it is
    for (; byte; byte = take(file)) {
      const std::uint8_t c = *byte;
      if (afterLineFeed) {
        afterLineFeed = c == kLineFeed;
        if (c != 0) line += static_cast<char>(c);
      } else if (c == kReturn) {
        // A 10 after the 13 belongs to the line end; any other byte starts the next line.
        if (!file.isDevice()) {
          const std::optional<std::uint8_t> next = take(file);
          if (next && *next != kLineFeed) --file.taken;
        }
        break;
      } else if (c == kLineFeed) {
        line += static_cast<char>(c);
        afterLineFeed = true;
      } else if (c != 0) {
        line += static_cast<char>(c);
      }
      if (line.size() == kLongestLine) {
        if (!afterLineFeed) takeLineEndAfterFullLine(file);
        break;
      }
    }
    return line;
  }

  // A line that reached the longest length is ended by a 13 right after it (with a 10 after
  // that), as a shorter line would be: a field of the longest length is saved as its bytes
  // and a line end, and that line end must not read as an empty line of its own. Any other
  // byte is left for the next line.
  void takeLineEndAfterFullLine(OpenFile& file) {
    if (file.isDevice()) return;  // a keyboard would have to wait for one more key
    const std::optional<std::uint8_t> next = take(file);
    if (!next) return;
    if (*next != kReturn) {
      --file.taken;
      return;
    }
    const std::optional<std::uint8_t> after = take(file);
    if (after && *after != kLineFeed) --file.taken;
  }

  // --- writing ---

  // A failed block, flush or rename: the save is given up and the file of that name keeps
  // what it held. "Disk full" closes the file; after any other failure it stays open, with
  // nothing more to write, until the files are closed.
  [[noreturn]] void failSave(OpenFile& file, int err) {
    const auto number = static_cast<std::uint16_t>(toErrorNumber(err, DiskOp::WriteBlock));
    disk.removeTemporary(file.handle);
    if (number == kDiskFull) {
      forget(file);
    } else {
      file.lost = number;
    }
    raiseError(number);
  }

  void writeBuffer(OpenFile& file) {
    if (const int err = disk.writeBlock(file.handle, file.buffer)) failSave(file, err);
    // The buffer is not cleared: what the next block does not overwrite is its filler.
    file.count = 0;
  }

  void put(OpenFile& file, std::uint8_t byte) {
    if (file.count == kBlockSize) writeBuffer(file);
    file.buffer[file.count++] = byte;
  }

  void writeLine(OpenFile& file, const Text& text) {
    if (file.isDevice()) {
      if (file.name.device == Device::Scrn) {
        screen.printText(text);
        screen.endLine();
      } else {
        Printer* printer = printerFor(file.name.device);
        printer->printText(text);
        printer->endLine();
      }
      return;
    }
    if (file.lost != 0) raiseError(static_cast<std::uint16_t>(file.lost));
    for (std::size_t i = 0; i < text.size(); ++i) put(file, codeAt(text, i));
    put(file, kReturn);
    put(file, kLineFeed);
  }

  // The closing 26, the last block whole, the flush, and the new file put in place of the
  // old one in one step.
  void finishSave(OpenFile& file) {
    put(file, kEndOfData);
    writeBuffer(file);
    if (const int err = disk.sync(file.handle)) failSave(file, err);
    if (const int err = disk.renameOver(file.handle)) failSave(file, err);
  }

  void close(OpenFile& file) {
    if (file.isDevice()) return;  // nothing is sent: no line end and no 26
    if (file.direction == Direction::Reading) {
      disk.closeReading(file.handle);
    } else if (file.lost == 0) {
      finishSave(file);
    }
  }

  void discard(OpenFile& file) {
    if (file.isDevice()) return;
    if (file.direction == Direction::Reading) {
      disk.closeReading(file.handle);
    } else if (file.lost == 0) {
      disk.removeTemporary(file.handle);
    }
  }
};

TextFile::TextFile(Disk& disk, Screen& screen, Keyboard& keyboard, std::array<Printer*, 3> printers)
    : impl_(std::make_unique<Impl>(Impl{disk, screen, keyboard, printers, {}, {}})) {}

void TextFile::setLongReadWatch(std::function<void()> look) { impl_->longReadWatch = std::move(look); }

TextFile::~TextFile() {
  // Files still open here were never closed: what was being saved is not put in place.
  abandonAll();
}

void TextFile::openForWriting(int number, const Text& name, SaveMode mode) {
  const DiskName diskName = impl_->checkOpening(number, name);
  OpenFile file{.number = number, .direction = Direction::Writing, .name = diskName};
  if (diskName.isDevice()) {
    impl_->checkDevice(diskName.device, Direction::Writing);
    impl_->enter(std::move(file));
    return;
  }
  if (isOpen(diskName)) raiseError(kAlreadyOpen);
  const DiskResult<Disk::Handle> created = impl_->disk.createTemporary(diskName.drive, hostName(diskName), mode);
  if (!created.ok()) raiseDiskError(created.err, DiskOp::Create);
  file.handle = created.value;
  impl_->enter(std::move(file));
}

void TextFile::openForReading(int number, const Text& name) {
  const DiskName diskName = impl_->checkOpening(number, name);
  OpenFile file{.number = number, .direction = Direction::Reading, .name = diskName};
  if (diskName.isDevice()) {
    impl_->checkDevice(diskName.device, Direction::Reading);
    impl_->enter(std::move(file));
    return;
  }
  const DiskResult<Disk::Handle> opened = impl_->disk.openForReading(diskName.drive, hostName(diskName));
  if (!opened.ok()) raiseDiskError(opened.err, DiskOp::OpenForReading);
  file.handle = opened.value;
  // The first block is read at once; a failed open leaves nothing open.
  if (const int err = impl_->readNextBlock(file)) {
    impl_->disk.closeReading(file.handle);
    raiseDiskError(err, DiskOp::ReadBlock);
  }
  impl_->enter(std::move(file));
}

void TextFile::writeLine(int number, const Text& text) {
  OpenFile& file = impl_->openFile(number);
  if (file.direction == Direction::Reading) raiseError(kBadFileMode);
  impl_->writeLine(file, text);
}

Text TextFile::readLine(int number) {
  OpenFile& file = impl_->openFile(number);
  if (file.direction == Direction::Writing) raiseError(kInputPastEnd);
  return impl_->readLine(file);
}

bool TextFile::atEnd(int number) {
  OpenFile& file = impl_->openFile(number);
  if (file.isDevice()) raiseError(kIllegalFunctionCall);
  if (file.direction == Direction::Writing) raiseError(kBadFileMode);
  if (!impl_->refill(file)) return true;
  return file.buffer[file.taken] == kEndOfData;
}

void TextFile::closeAll() {
  auto& files = impl_->files;
  while (!files.empty()) {
    impl_->close(files.front());
    files.pop_front();
  }
}

bool TextFile::isOpen(const DiskName& name) const {
  for (const OpenFile& open : impl_->files) {
    if (!open.isDevice() && open.name == name) return true;
  }
  return false;
}

void TextFile::abandonAll() {
  for (OpenFile& file : impl_->files) impl_->discard(file);
  impl_->files.clear();
}

}  // namespace console
