#include "bulk/sheet/shared_strings.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bulk/sheet/sheet_reader.h"

namespace sheet {

namespace {

SheetError notKept(int err) {
  return SheetError(0,
                    std::string("its shared strings cannot be kept in a temporary file (") + std::strerror(err) + ")");
}

}  // namespace

void SharedStrings::add(std::string_view text) {
  ++count_;
  if (!spilled()) {
    text_ += text;
    ends_.push_back(text_.size());
    if (text_.size() > kTextInMemory || ends_.size() > kStringsInMemory) spill();
    return;
  }
  write(textFile_.get(), text.data(), text.size());
  written_ += text.size();
  write(endsFile_.get(), &written_, sizeof written_);
}

void SharedStrings::spill() {
  textFile_.reset(std::tmpfile());
  endsFile_.reset(std::tmpfile());
  if (!textFile_ || !endsFile_) throw notKept(errno);
  write(textFile_.get(), text_.data(), text_.size());
  write(endsFile_.get(), ends_.data(), ends_.size() * sizeof ends_.front());
  written_ = text_.size();
  std::string().swap(text_);
  std::vector<std::uint64_t>().swap(ends_);
  textCache_.resize(kSlots);
  endsCache_.resize(kSlots);
}

void SharedStrings::write(std::FILE* file, const void* bytes, std::size_t size) {
  if (size > 0 && std::fwrite(bytes, 1, size, file) != size) throw notKept(errno);
}

const SharedStrings::Block& SharedStrings::block(std::FILE* file, std::vector<Block>& cache, std::uint64_t number) {
  Block& slot = cache[number % kSlots];
  if (slot.number == number) return slot;
  slot.bytes.resize(kBlock);
  std::size_t got = 0;
  while (got < kBlock) {
    const ssize_t n =
        ::pread(::fileno(file), slot.bytes.data() + got, kBlock - got, static_cast<off_t>(number * kBlock + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw SheetError(0, std::string("its shared strings cannot be read back (") + std::strerror(errno) + ")");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  slot.bytes.resize(got);
  slot.number = number;
  return slot;
}

std::uint64_t SharedStrings::endOf(std::size_t index) {
  const std::uint64_t at = static_cast<std::uint64_t>(index) * sizeof(std::uint64_t);
  const Block& found = block(endsFile_.get(), endsCache_, at / kBlock);
  std::uint64_t end = 0;
  if (at % kBlock + sizeof end <= found.bytes.size()) std::memcpy(&end, found.bytes.data() + at % kBlock, sizeof end);
  return end;
}

std::string_view SharedStrings::at(std::size_t index) {
  if (!spilled()) {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(start, ends_[index] - start);
  }
  if (!flushed_) {
    if (std::fflush(textFile_.get()) != 0 || std::fflush(endsFile_.get()) != 0) throw notKept(errno);
    flushed_ = true;
  }
  const std::uint64_t start = index == 0 ? 0 : endOf(index - 1);
  const std::uint64_t end = endOf(index);
  scratch_.clear();
  for (std::uint64_t at = start; at < end;) {
    const Block& found = block(textFile_.get(), textCache_, at / kBlock);
    const std::size_t from = static_cast<std::size_t>(at % kBlock);
    if (from >= found.bytes.size()) break;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, found.bytes.size() - from));
    scratch_.append(found.bytes, from, take);
    at += take;
  }
  return scratch_;
}

}  // namespace sheet
