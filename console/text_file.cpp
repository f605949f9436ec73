#include "console/text_file.h"

#include <list>
#include <memory>
#include <optional>

#include "console/disk.h"
#include "console/disk_name.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "console/sequential_file.h"

namespace console {

namespace {

using namespace errors;

constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 127;
constexpr std::uint8_t kEndOfData = 26;

enum class Direction : std::uint8_t { Reading, Writing };

// The keyboard device read as a file: its keys as bytes, until a 26.
class KeyboardBytes final : public ByteSource {
 public:
  explicit KeyboardBytes(Keyboard& keyboard) : keyboard_(keyboard) {}
  std::optional<std::uint8_t> take() override {
    if (ended_) return std::nullopt;
    const std::uint8_t byte = keyboard_.readKeyByte();
    if (byte == kEndOfData) {
      ended_ = true;
      return std::nullopt;
    }
    return byte;
  }
  bool looksAhead() const override { return false; }
  void giveBack() override {}

 private:
  Keyboard& keyboard_;
  bool ended_ = false;
};

struct OpenFile {
  int number = 0;
  Direction direction = Direction::Reading;
  DiskName name;  // its drive is never 0; or the device
  // A disk file: the one being read or the one being written.
  std::unique_ptr<SequentialReader> reader = nullptr;
  std::unique_ptr<SequentialWriter> writer = nullptr;
  // The keyboard device being read.
  std::unique_ptr<KeyboardBytes> keys = nullptr;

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

  // A save that "Disk full" gave up closes the file; after any other failure it stays open,
  // with nothing more to write, until the files are closed.
  template <class Step>
  void saving(OpenFile& file, Step step) {
    try {
      step(*file.writer);
    } catch (const RunError&) {
      if (file.writer->lost() == kDiskFull) forget(file);
      throw;
    }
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
    saving(file, [&](SequentialWriter& writer) { writer.writeLine(text); });
  }

  void close(OpenFile& file) {
    // A device is sent nothing at its close: no line end and no 26.
    if (file.writer) saving(file, [](SequentialWriter& writer) { writer.finish(); });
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
  file.writer = std::make_unique<SequentialWriter>(impl_->disk, diskName.drive, hostName(diskName), mode);
  impl_->enter(std::move(file));
}

void TextFile::openForReading(int number, const Text& name) {
  const DiskName diskName = impl_->checkOpening(number, name);
  OpenFile file{.number = number, .direction = Direction::Reading, .name = diskName};
  if (diskName.isDevice()) {
    impl_->checkDevice(diskName.device, Direction::Reading);
    file.keys = std::make_unique<KeyboardBytes>(impl_->keyboard);
    impl_->enter(std::move(file));
    return;
  }
  file.reader =
      std::make_unique<SequentialReader>(impl_->disk, diskName.drive, hostName(diskName), &impl_->longReadWatch);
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
  if (file.keys) return readTextLine(*file.keys);
  return file.reader->readLine();
}

bool TextFile::atEnd(int number) {
  OpenFile& file = impl_->openFile(number);
  if (file.isDevice()) raiseError(kIllegalFunctionCall);
  if (file.direction == Direction::Writing) raiseError(kBadFileMode);
  return file.reader->atEnd();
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
  // Readers close and unfinished saves are dropped as the files go.
  impl_->files.clear();
}

TextFile::Lines TextFile::lines(int number) { return Lines(*this, number); }

}  // namespace console
