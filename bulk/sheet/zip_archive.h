#pragma once
// A workbook's ZIP archive through libzip: its parts found by name and streamed out inflated,
// a piece at a time, each counted against the largest a part may be.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace sheet {

struct ZipLibrary;

class ZipArchive {
 public:
  // Raises SheetError for a file that is no ZIP archive or cannot be read.
  static ZipArchive openFile(const std::string& path, std::uint64_t largestPart);
  static ZipArchive openBytes(std::string_view bytes, std::uint64_t largestPart);
  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&&) = delete;
  ZipArchive(const ZipArchive&) = delete;
  ~ZipArchive();

  bool has(const std::string& name) const;
  std::uint64_t largestPart() const { return largestPart_; }

  // One part read out; raises SheetError for a part that is not there, is broken, or inflates
  // past the limit (by the size the archive gives for it, or by what it inflates to).
  class Part {
   public:
    Part(Part&& other) noexcept;
    Part& operator=(Part&&) = delete;
    ~Part();
    // The next piece inflated; empty at the end.
    std::string_view next();
    const std::string& name() const { return name_; }

   private:
    friend class ZipArchive;
    Part(const ZipLibrary& zip, zip_file* file, std::string name, std::uint64_t largest);
    const ZipLibrary& zip_;
    zip_file* file_;
    std::string name_;
    std::uint64_t largest_;
    std::uint64_t inflated_ = 0;
    std::string piece_;
  };
  Part open(const std::string& name) const;

 private:
  ZipArchive(const ZipLibrary& zip, ::zip* archive, std::uint64_t largestPart)
      : zip_(zip), archive_(archive), largestPart_(largestPart) {}
  const ZipLibrary& zip_;
  ::zip* archive_;
  std::uint64_t largestPart_;
};

// The first `most` bytes of a part (a mimetype).
std::string partStart(const ZipArchive& archive, const std::string& name, std::size_t most);

}  // namespace sheet
