#pragma once
// The shared strings of an .xlsx workbook, which any cell may name by its number: held in
// memory up to a bound, past it kept in unnamed temporary files and read back through a small
// cache of their blocks, so that a workbook of any size is read in bounded memory. Cells name
// the strings mostly in the order they were added (a spreadsheet adds each at its first use),
// so that reading back goes through the files nearly in order.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

class SharedStrings {
 public:
  // The most the strings take in memory: their text, and their ends.
  static constexpr std::size_t kTextInMemory = 4 << 20;
  static constexpr std::size_t kStringsInMemory = 256 << 10;

  // Raises SheetError where a temporary file cannot be made or written.
  void add(std::string_view text);
  std::size_t count() const { return count_; }
  // The string of that number (below count()); valid until the next call.
  std::string_view at(std::size_t index);
  bool spilled() const { return textFile_ != nullptr; }

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, Close>;
  // A block of a file read back, in a slot by its number.
  struct Block {
    std::uint64_t number = UINT64_MAX;
    std::string bytes;
  };
  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr std::size_t kSlots = 16;

  void spill();
  void write(std::FILE* file, const void* bytes, std::size_t size);
  std::uint64_t endOf(std::size_t index);
  const Block& block(std::FILE* file, std::vector<Block>& cache, std::uint64_t number);

  std::size_t count_ = 0;
  std::string text_;                 // in memory
  std::vector<std::uint64_t> ends_;  // in memory
  File textFile_;                    // spilled: the text
  File endsFile_;                    // spilled: each string's end, 8 bytes each
  std::uint64_t written_ = 0;        // of text
  bool flushed_ = false;
  std::vector<Block> textCache_, endsCache_;
  std::string scratch_;
};

}  // namespace sheet
