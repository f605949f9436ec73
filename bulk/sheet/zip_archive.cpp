#include "bulk/sheet/zip_archive.h"

#include <utility>

#include "bulk/sheet/sheet_libraries.h"
#include "bulk/sheet/sheet_reader.h"

namespace sheet {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

std::string zipReason(const ZipLibrary& zip, zip_error_t& error) {
  std::string reason = zip.zip_error_strerror(&error);
  zip.zip_error_fini(&error);
  return reason;
}

std::string pastLimit(const std::string& name, std::uint64_t largest) {
  return "its part " + name + " inflates past " + std::to_string(largest >> 20) +
         " MiB, the most a workbook's part may hold (a ZIP bomb?)";
}

}  // namespace

ZipArchive ZipArchive::openFile(const std::string& path, std::uint64_t largestPart) {
  const ZipLibrary& zip = zipLibrary();
  int code = 0;
  ::zip* archive = zip.zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t error;
    zip.zip_error_init_with_code(&error, code);
    throw SheetError(0, "it is not a ZIP archive that can be read (" + zipReason(zip, error) + ")");
  }
  return ZipArchive(zip, archive, largestPart);
}

ZipArchive ZipArchive::openBytes(std::string_view bytes, std::uint64_t largestPart) {
  const ZipLibrary& zip = zipLibrary();
  zip_error_t error;
  zip.zip_error_init(&error);
  zip_source_t* source = zip.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  ::zip* archive = source ? zip.zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    if (source) zip.zip_source_free(source);
    throw SheetError(0, "it is not a ZIP archive that can be read (" + zipReason(zip, error) + ")");
  }
  zip.zip_error_fini(&error);
  return ZipArchive(zip, archive, largestPart);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : zip_(other.zip_), archive_(std::exchange(other.archive_, nullptr)), largestPart_(other.largestPart_) {}

ZipArchive::~ZipArchive() {
  if (archive_) zip_.zip_discard(archive_);
}

bool ZipArchive::has(const std::string& name) const { return zip_.zip_name_locate(archive_, name.c_str(), 0) >= 0; }

ZipArchive::Part ZipArchive::open(const std::string& name) const {
  const zip_int64_t index = zip_.zip_name_locate(archive_, name.c_str(), 0);
  if (index < 0) throw SheetError(0, "it has no part " + name);
  zip_stat_t stat;
  zip_.zip_stat_init(&stat);
  if (zip_.zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
      stat.size > largestPart_) {
    throw SheetError(0, pastLimit(name, largestPart_));
  }
  zip_file* file = zip_.zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) throw SheetError(0, "its part " + name + " cannot be read (" + zip_.zip_strerror(archive_) + ")");
  return Part(zip_, file, name, largestPart_);
}

ZipArchive::Part::Part(const ZipLibrary& zip, zip_file* file, std::string name, std::uint64_t largest)
    : zip_(zip), file_(file), name_(std::move(name)), largest_(largest) {}

ZipArchive::Part::Part(Part&& other) noexcept
    : zip_(other.zip_),
      file_(std::exchange(other.file_, nullptr)),
      name_(std::move(other.name_)),
      largest_(other.largest_),
      inflated_(other.inflated_) {}

ZipArchive::Part::~Part() {
  if (file_) zip_.zip_fclose(file_);
}

std::string_view ZipArchive::Part::next() {
  piece_.resize(kPiece);
  const zip_int64_t got = zip_.zip_fread(file_, piece_.data(), piece_.size());
  if (got < 0) {
    throw SheetError(0, "its part " + name_ + " is broken (" + zip_.zip_file_strerror(file_) + ")");
  }
  inflated_ += static_cast<std::uint64_t>(got);
  if (inflated_ > largest_) throw SheetError(0, pastLimit(name_, largest_));
  return std::string_view(piece_.data(), static_cast<std::size_t>(got));
}

std::string partStart(const ZipArchive& archive, const std::string& name, std::size_t most) {
  ZipArchive::Part part = archive.open(name);
  std::string text;
  for (std::string_view piece = part.next(); !piece.empty() && text.size() < most; piece = part.next()) text += piece;
  return text.substr(0, most);
}

}  // namespace sheet
