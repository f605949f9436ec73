#include "console/sequential_file.h"

#include "console/run_error.h"

namespace console {

namespace {

using namespace errors;

constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEndOfData = 26;
// How many blocks a read goes through between two looks of the long-read watch: a look costs
// a system call or two, a block a copy of 128 bytes.
constexpr std::uint32_t kBlocksBetweenLooks = 16;

// A line that reached the longest length is ended by a 13 right after it (with a 10 after
// that), as a shorter line would be: a field of the longest length is saved as its bytes and
// a line end, and that line end must not read as an empty line of its own. Any other byte is
// left for the next line.
void takeLineEndAfterFullLine(ByteSource& source) {
  if (!source.looksAhead()) return;
  const std::optional<std::uint8_t> next = source.take();
  if (!next) return;
  if (*next != kReturn) {
    source.giveBack();
    return;
  }
  const std::optional<std::uint8_t> after = source.take();
  if (after && *after != kLineFeed) source.giveBack();
}

}  // namespace

Text readTextLine(ByteSource& source) {
  std::optional<std::uint8_t> byte = source.take();
  if (!byte) raiseError(kInputPastEnd);
  Text line;
  bool afterLineFeed = false;  // the byte right after a 10 is data, whatever it is
  for (; byte; byte = source.take()) {
    const std::uint8_t c = *byte;
    if (afterLineFeed) {
      afterLineFeed = c == kLineFeed;
      if (c != 0) line += static_cast<char>(c);
    } else if (c == kReturn) {
      // A 10 after the 13 belongs to the line end; any other byte starts the next line.
      if (source.looksAhead()) {
        const std::optional<std::uint8_t> next = source.take();
        if (next && *next != kLineFeed) source.giveBack();
      }
      break;
    } else if (c == kLineFeed) {
      line += static_cast<char>(c);
      afterLineFeed = true;
    } else if (c != 0) {
      line += static_cast<char>(c);
    }
    if (line.size() == kLongestLine) {
      if (!afterLineFeed) takeLineEndAfterFullLine(source);
      break;
    }
  }
  return line;
}

// --- reading ---

SequentialReader::SequentialReader(Disk& disk, int drive, const std::string& host,
                                   const std::function<void()>* longReadWatch)
    : disk_(disk), longReadWatch_(longReadWatch) {
  const DiskResult<Disk::Handle> opened = disk_.openForReading(drive, host);
  if (!opened.ok()) raiseDiskError(opened.err, DiskOp::OpenForReading);
  handle_ = opened.value;
  // A failed open leaves nothing open.
  if (const int err = readNextBlock()) {
    disk_.closeReading(handle_);
    raiseDiskError(err, DiskOp::ReadBlock);
  }
}

SequentialReader::~SequentialReader() { disk_.closeReading(handle_); }

int SequentialReader::readNextBlock() {
  buffer_.fill(0);
  const DiskResult<std::size_t> read = disk_.readBlock(handle_, buffer_);
  if (!read.ok()) return read.err;
  // A short block at the physical end reads as if filled with zero bytes.
  count_ = read.value == 0 ? 0 : kBlockSize;
  taken_ = 0;
  ended_ = count_ == 0;
  return 0;
}

bool SequentialReader::refill() {
  if (ended_) return false;
  if (taken_ < count_) return true;
  if (++blocksSinceLook_ == kBlocksBetweenLooks) {
    blocksSinceLook_ = 0;
    if (longReadWatch_ != nullptr && *longReadWatch_) (*longReadWatch_)();
  }
  if (const int err = readNextBlock()) raiseDiskError(err, DiskOp::ReadBlock);
  return !ended_;
}

std::optional<std::uint8_t> SequentialReader::take() {
  if (!refill()) return std::nullopt;
  const std::uint8_t byte = buffer_[taken_++];
  if (byte == kEndOfData) {
    ended_ = true;
    return std::nullopt;
  }
  return byte;
}

bool SequentialReader::atEnd() {
  if (!refill()) return true;
  return buffer_[taken_] == kEndOfData;
}

// --- writing ---

SequentialWriter::SequentialWriter(Disk& disk, int drive, const std::string& host, SaveMode mode) : disk_(disk) {
  const DiskResult<Disk::Handle> created = disk_.createTemporary(drive, host, mode);
  if (!created.ok()) raiseDiskError(created.err, DiskOp::Create);
  handle_ = created.value;
}

SequentialWriter::~SequentialWriter() {
  if (!finished_ && lost_ == 0) disk_.removeTemporary(handle_);
}

void SequentialWriter::fail(int err) {
  lost_ = toErrorNumber(err, DiskOp::WriteBlock);
  disk_.removeTemporary(handle_);
  throw RunError{static_cast<std::uint16_t>(lost_), 0, err};
}

void SequentialWriter::writeBuffer() {
  if (const int err = disk_.writeBlock(handle_, buffer_)) fail(err);
  // The buffer is not cleared: what the next block does not overwrite is its filler.
  count_ = 0;
}

void SequentialWriter::put(std::uint8_t byte) {
  if (count_ == kBlockSize) writeBuffer();
  buffer_[count_++] = byte;
}

void SequentialWriter::writeLine(const Text& text) {
  if (lost_ != 0) raiseError(static_cast<std::uint16_t>(lost_));
  for (std::size_t i = 0; i < text.size(); ++i) put(codeAt(text, i));
  put(kReturn);
  put(kLineFeed);
}

void SequentialWriter::finish() {
  if (finished_ || lost_ != 0) return;
  put(kEndOfData);
  writeBuffer();
  if (const int err = disk_.sync(handle_)) fail(err);
  if (const int err = disk_.renameOver(handle_)) fail(err);
  finished_ = true;
}

}  // namespace console
