#pragma once
// The host's file system as the text files and the directory use it: a few operations on
// the files of one drive's directory, each reporting the host's own error code (errno, 0 for
// success). The codes become the program's error numbers at one place, toErrorNumber
// (console/host_errors.h).
//
// A file is saved safely: its blocks go to a new temporary file beside it, which is flushed
// and then renamed over the file of that name in one step, so that a failed save leaves the
// old file as it was. A file saved under a name that must be new appears under it only when
// whole, and never in place of a file that took the name meanwhile.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/host_errors.h"

namespace console {

constexpr std::size_t kBlockSize = 128;
using Block = std::span<std::uint8_t, kBlockSize>;
using ConstBlock = std::span<const std::uint8_t, kBlockSize>;

// Whether a host name names a file in the directory itself: not empty, not "." or "..",
// without a "/" or a NUL byte. A typed name never reaches outside the current directory.
bool isPlainHostName(std::string_view host);

template <class T>
struct DiskResult {
  int err = 0;
  T value{};
  bool ok() const { return err == 0; }
};

enum class FileKind : std::uint8_t { None, Regular, Other };

// What a save does to a file of the same name.
enum class SaveMode : std::uint8_t {
  // The file of that name, if any, is replaced in one step; the new file and its name are
  // flushed to the disk.
  Replace,
  // The name must still be free when the new file is complete: if a file took it meanwhile
  // (another program, another copy of this one), the save fails with EEXIST and that file
  // is left alone. For runs that write many new files: the file appears under its name only
  // when whole, but neither it nor the directory is flushed (the host writes them out in its
  // own time, so a killed program leaves no cut file, a power cut may).
  NewName,
};

struct DirEntry {
  std::string name;
  bool regular = false;  // a regular file, or a symbolic link to one
};

class Disk {
 public:
  using Handle = int;

  virtual ~Disk() = default;

  // Opens an existing file of the drive's directory for reading, from its start.
  [[nodiscard]] virtual DiskResult<Handle> openForReading(int drive, const std::string& host) = 0;
  // Reads the next block; the count of bytes delivered is less than 128 only at the physical
  // end of the file, and 0 there. The bytes past the count are left as they were.
  [[nodiscard]] virtual DiskResult<std::size_t> readBlock(Handle file, Block block) = 0;
  virtual void closeReading(Handle file) = 0;

  // Starts the save of the file `host`: creates an empty temporary file beside it. The file
  // of that name, if any, is not touched.
  [[nodiscard]] virtual DiskResult<Handle> createTemporary(int drive, const std::string& host, SaveMode mode) = 0;
  // Appends one whole block to the temporary file.
  [[nodiscard]] virtual int writeBlock(Handle file, ConstBlock block) = 0;
  // Flushes the temporary file to the disk.
  [[nodiscard]] virtual int sync(Handle file) = 0;
  // Renames the temporary file over the file it stands for, in one step, and closes it; for
  // a new name, gives it the name, or fails with EEXIST when the name is taken. On failure
  // the temporary file is still there and open.
  [[nodiscard]] virtual int renameOver(Handle file) = 0;
  // Closes and deletes the temporary file; the file it stood for is left as it was.
  virtual void removeTemporary(Handle file) = 0;

  // What the name names, following a symbolic link.
  [[nodiscard]] virtual DiskResult<FileKind> inspect(int drive, const std::string& host) = 0;
  [[nodiscard]] virtual int remove(int drive, const std::string& host) = 0;
  // The entries of the drive's directory in the directory's own order, "." and ".." left out.
  [[nodiscard]] virtual DiskResult<std::vector<DirEntry>> list(int drive) = 0;
};

}  // namespace console
