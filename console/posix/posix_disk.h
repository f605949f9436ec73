#pragma once
// The real disk: the files of one host directory (the current directory) as drive C, the
// current drive; every other drive is a drive with no disk in it. Every file is reached
// relative to a descriptor of that directory and by a plain name, never by a path.

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "console/disk.h"

namespace console {

class PosixDisk final : public Disk {
 public:
  explicit PosixDisk(const char* directory = ".");
  ~PosixDisk() override;
  PosixDisk(const PosixDisk&) = delete;
  PosixDisk& operator=(const PosixDisk&) = delete;

  DiskResult<Handle> openForReading(int drive, const std::string& host) override;
  DiskResult<std::size_t> readBlock(Handle file, Block block) override;
  void closeReading(Handle file) override;

  DiskResult<Handle> createTemporary(int drive, const std::string& host) override;
  int writeBlock(Handle file, ConstBlock block) override;
  int sync(Handle file) override;
  int renameOver(Handle file) override;
  void removeTemporary(Handle file) override;

  DiskResult<FileKind> inspect(int drive, const std::string& host) override;
  int remove(int drive, const std::string& host) override;
  DiskResult<std::vector<DirEntry>> list(int drive) override;

  // Temporary files start with this, so that no listing shows them and no typed name
  // (at most four bytes after a leading dot) can be one of them.
  static constexpr const char* kTemporaryPrefix = ".tagwell-save-";

  // Every save is flushed before it takes the name, so that the old file stays whole
  // whatever happens. A run that writes many new files (an import) may flush only the saves
  // that replace a file: a new name has no old file to keep, and the host writes the new
  // files out in its own time.
  enum class Flush : std::uint8_t { EverySave, WhenReplacing };
  void setFlush(Flush flush) { flush_ = flush; }

 private:
  struct Save {
    std::string temporary;
    std::string target;
    bool replacing = false;  // a file of the target's name was there when the save began
  };

  // 0 when the drive is this directory; the host error for every other drive.
  int reach(int drive) const;
  // A new file of a fresh temporary name: its descriptor, or minus the host error.
  int createExclusive(std::string& temporary);

  int directory_ = -1;
  int directoryErr_ = 0;
  std::map<Handle, Save> saves_;
  std::minstd_rand names_;
  Flush flush_ = Flush::EverySave;
};

}  // namespace console
