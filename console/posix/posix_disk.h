#pragma once
// The real disk: the files of one host directory (the current directory) as drive C, the
// current drive; every other drive is a drive with no disk in it. Every file is reached
// relative to a descriptor of that directory and by a plain name, never by a path.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "console/disk.h"

namespace console {

class PosixDisk final : public Disk {
 public:
  // How a save's temporary file is made. Unnamed: a file with no name in the directory
  // (O_TMPFILE), given its name only when it is complete, so that a save killed at any
  // moment leaves nothing behind; where the file system has no unnamed files, a named one.
  // Named: always a named file (what a file system without unnamed files gets).
  enum class Temporaries : bool { UnnamedWherePossible, Named };

  // When the unnamed file of a new name is made. When asked: at its save. Ahead: from the
  // first such save on, a few are made ahead on a thread of their own, in the order the
  // saves then take them, so that the file system makes one while the save before writes and
  // names its own (for many new files one after the other, as an import writes them).
  enum class NewFiles : bool { MadeWhenAsked, MadeAhead };

  // Removes the temporary files of saves that were killed (see removeAbandoned).
  explicit PosixDisk(const char* directory = ".", Temporaries temporaries = Temporaries::UnnamedWherePossible,
                     NewFiles newFiles = NewFiles::MadeWhenAsked);
  ~PosixDisk() override;
  PosixDisk(const PosixDisk&) = delete;
  PosixDisk& operator=(const PosixDisk&) = delete;

  DiskResult<Handle> openForReading(int drive, const std::string& host) override;
  DiskResult<std::size_t> readBlock(Handle file, Block block) override;
  void closeReading(Handle file) override;

  DiskResult<Handle> createTemporary(int drive, const std::string& host, SaveMode mode) override;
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

 private:
  struct Save {
    std::string temporary;  // empty while the file has no name
    std::string target;
    bool newName = false;  // the target's name must still be free at the end
  };

  // Whether the file is at a hole at least a block long; then it has been moved past it.
  static bool skipHole(Handle file);
  // 0 when the drive is this directory; the host error for every other drive.
  int reach(int drive) const;
  // A fresh temporary name; it stays hidden and no typed name can be it.
  std::string temporaryName();
  // A new file of a fresh temporary name, locked: its descriptor, or minus the host error.
  int createExclusive(std::string& temporary);
  // A new unnamed file, locked if asked: its descriptor, minus the host error, or
  // kNoUnnamedFiles where the file system has none.
  int createUnnamed(bool locked);
  // Gives an unnamed file the name; 0 or the host error (EEXIST when the name is taken).
  int linkUnnamed(int fd, const std::string& name);
  // Gives an unnamed file a fresh temporary name; 0 or the host error.
  int linkUnnamedTemporary(int fd, std::string& temporary);
  // Gives a new file its name, which must still be free: 0 or the host error.
  int nameNewFile(Handle file, Save& names);
  // A temporary file is locked (flock) for as long as its save runs, so one that nobody holds
  // is left from a save that was killed, while one that is held belongs to a save going on,
  // here or in another copy of the program working in the same directory. The abandoned ones
  // are removed.
  void removeAbandoned();

  class UnnamedFilesAhead;

  Temporaries temporaries_;
  NewFiles newFiles_;
  std::unique_ptr<UnnamedFilesAhead> ahead_;  // from the first new name's save on, when MadeAhead
  int directory_ = -1;
  int directoryErr_ = 0;
  bool noUnnamedFiles_ = false;   // the file system has said it has none
  bool linksByDescriptor_ = true;  // until the system refuses a link of the descriptor itself
  std::map<Handle, Save> saves_;
  std::minstd_rand names_;
};

}  // namespace console
