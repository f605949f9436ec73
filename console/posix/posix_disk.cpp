#include "console/posix/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "console/disk_name.h"
#include "console/host_errors.h"
#include "system/output_place.h"
#include "system/quiet_thread.h"
#include "system/write_all.h"

namespace console {

namespace {

constexpr int kNoDisk = ENOMEDIUM;
constexpr int kTemporaryAttempts = 32;
// What createUnnamed answers where the file system has no unnamed files; no descriptor and
// no negated host error can be it.
constexpr int kNoUnnamedFiles = INT_MIN;

// A system call that a signal cut short is simply made again.
template <class Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` in the directory still names the file open as `fd`: a temporary file that
// was removed (as abandoned) between its making and its locking does not.
bool stillNamed(int directory, const char* name, int fd) {
  struct stat named {};
  struct stat open {};
  return ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         sameFile(named, open);
}

// How many unnamed files are made ahead at most: enough to keep the saves from waiting, few
// descriptors held.
constexpr std::size_t kFilesAhead = 32;

// A new unnamed file in the directory, unlocked: its descriptor, or -1 with errno set.
int openUnnamed(int directory) {
  return retried([&] { return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
}

}  // namespace

// Unnamed files made ahead, in order, on a thread of their own. A failure to make one ends
// the making: it is given in its turn, and from then on each save makes its own file again.
// The files not taken are closed at the end, and so are gone.
class PosixDisk::UnnamedFilesAhead {
 public:
  explicit UnnamedFilesAhead(int directory) : directory_(directory) {
    // The signals stay with the program's own thread.
    maker_ = host::threadWithoutSignals([this] { run(); });
  }
  ~UnnamedFilesAhead() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    room_.notify_one();
    maker_.join();
    for (const int made : made_) {
      if (made >= 0) std::ignore = ::close(made);
    }
  }
  UnnamedFilesAhead(const UnnamedFilesAhead&) = delete;
  UnnamedFilesAhead& operator=(const UnnamedFilesAhead&) = delete;

  // The next file made: its descriptor, or minus the host error; nothing once a failure has
  // been given.
  std::optional<int> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (made_.empty()) {
      if (failed_) return std::nullopt;
      waiting_ = true;
      ready_.wait(lock, [this] { return !made_.empty(); });
      waiting_ = false;
    }
    const int made = made_.front();
    made_.pop_front();
    // A maker with all its files made waits until half are taken, so that the two threads
    // wake each other once for many files.
    const bool wake = made_.size() == kFilesAhead / 2;
    lock.unlock();
    if (wake) room_.notify_one();
    return made;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (made_.size() >= kFilesAhead) {
        room_.wait(lock, [this] { return stopping_ || made_.size() <= kFilesAhead / 2; });
      }
      if (stopping_) return;
      lock.unlock();
      const int fd = openUnnamed(directory_);
      const int made = fd >= 0 ? fd : -errno;
      lock.lock();
      made_.push_back(made);
      failed_ = made < 0;
      if (waiting_) ready_.notify_one();
      if (failed_) return;
    }
  }

  const int directory_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a file was made
  std::condition_variable room_;   // a file was taken, or the making stops
  std::deque<int> made_;
  bool failed_ = false;
  bool waiting_ = false;  // a save waits for a file
  bool stopping_ = false;
  std::thread maker_;
};

PosixDisk::PosixDisk(const char* directory, Temporaries temporaries, NewFiles newFiles)
    : temporaries_(temporaries), newFiles_(newFiles), names_(std::random_device{}()) {
  directory_ = retried([&] { return ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (directory_ < 0) {
    directoryErr_ = errno;
    return;
  }
  removeAbandoned();
}

PosixDisk::~PosixDisk() {
  ahead_.reset();  // before the directory it makes files in is closed
  while (!saves_.empty()) removeTemporary(saves_.begin()->first);
  if (directory_ >= 0) std::ignore = ::close(directory_);
}

int PosixDisk::reach(int drive) const {
  if (drive != 0 && drive != kCurrentDrive) return kNoDisk;
  return directoryErr_;
}

DiskResult<Disk::Handle> PosixDisk::openForReading(int drive, const std::string& host) {
  if (const int err = reach(drive)) return {err};
  if (!isPlainHostName(host)) return {ENOENT};
  // Not blocking: a name could be a pipe; only a regular file is read.
  const int fd = retried([&] { return ::openat(directory_, host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return {errno};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // To the program such a name holds no label file (error 53); the commands say why.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    std::ignore = ::close(fd);
    return {err};
  }
  return {0, fd};
}

// A hole of a sparse file holds only zero bytes, which the reading skips, and a hole can be
// huge (a file made with truncate): rather than read it, one block of zeros stands for the
// whole hole and the reading goes on where the data goes on. One block of zeros reads the
// same as any number of them.
DiskResult<std::size_t> PosixDisk::readBlock(Handle file, Block block) {
  if (skipHole(file)) {
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    return {0, block.size()};
  }
  std::size_t got = 0;
  while (got < block.size()) {
    const ssize_t n = retried([&] { return ::read(file, block.data() + got, block.size() - got); });
    if (n < 0) return {errno};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {0, got};
}

bool PosixDisk::skipHole(Handle file) {
  const off_t at = ::lseek(file, 0, SEEK_CUR);
  if (at < 0) return false;
  off_t data = ::lseek(file, at, SEEK_DATA);
  if (data < 0) {
    // ENXIO: no data from here on. Anything else: the file system cannot tell, so the bytes
    // are read as they are.
    if (errno != ENXIO) return false;
    data = ::lseek(file, 0, SEEK_END);
    if (data < 0) return false;
  }
  // The data goes on at a block boundary, so that the blocks keep their places in the file.
  const off_t next = data / static_cast<off_t>(kBlockSize) * static_cast<off_t>(kBlockSize);
  if (next < at + static_cast<off_t>(kBlockSize)) {
    std::ignore = ::lseek(file, at, SEEK_SET);
    return false;
  }
  return ::lseek(file, next, SEEK_SET) == next;
}

void PosixDisk::closeReading(Handle file) { std::ignore = ::close(file); }

std::string PosixDisk::temporaryName() {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08lx", static_cast<unsigned long>(names_() & 0xFFFFFFFFu));
  return std::string(kTemporaryPrefix) + suffix;
}

int PosixDisk::createExclusive(std::string& temporary) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = temporaryName();
    // The user's umask applies to a new file, as to any file the user creates.
    const int fd = retried([&] {
      return ::openat(directory_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd < 0) {
      if (errno != EEXIST) return -errno;
      continue;
    }
    // The lock waits while another copy of the program that found the file unlocked (between
    // its making and this lock) looks at it; if that copy took it for abandoned and removed
    // it, the save goes on under another name. A file system without locks leaves the file
    // unlocked, and then no copy ever takes it for abandoned.
    std::ignore = retried([&] { return ::flock(fd, LOCK_EX); });
    if (stillNamed(directory_, temporary.c_str(), fd)) return fd;
    std::ignore = ::close(fd);
  }
  return -EEXIST;
}

int PosixDisk::createUnnamed(bool locked) {
  if (noUnnamedFiles_) return kNoUnnamedFiles;
  int fd = -1;
  std::optional<int> made;
  if (!locked && newFiles_ == NewFiles::MadeAhead) {
    if (!ahead_) ahead_ = std::make_unique<UnnamedFilesAhead>(directory_);
    made = ahead_->take();
  }
  if (made) {
    fd = *made;
    if (fd < 0) {
      errno = -fd;
      fd = -1;
    }
  } else {
    fd = openUnnamed(directory_);
  }
  if (fd < 0) {
    // A file system or a kernel without unnamed files: it has none for the next save either.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      noUnnamedFiles_ = true;
      return kNoUnnamedFiles;
    }
    return -errno;
  }
  // Locked before it has a name, so that no other copy of the program can ever take it for
  // abandoned.
  if (locked) std::ignore = retried([&] { return ::flock(fd, LOCK_EX); });
  return fd;
}

int PosixDisk::linkUnnamed(int fd, const std::string& name) {
  // The descriptor itself, where the system lets this user link it (privileged, or a newer
  // kernel); otherwise its name under /proc, which costs a lookup more. Which one works is
  // found at the first save and kept.
  if (linksByDescriptor_) {
    if (::linkat(fd, "", directory_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
    linksByDescriptor_ = false;
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

int PosixDisk::linkUnnamedTemporary(int fd, std::string& temporary) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = temporaryName();
    const int err = linkUnnamed(fd, temporary);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int PosixDisk::nameNewFile(Handle file, Save& names) {
  // An unnamed file is linked in under the name, which fails where the name is taken.
  if (names.temporary.empty()) return linkUnnamed(file, names.target);
  // A named temporary file moves to the name unless the name is taken. Where the file system
  // cannot move so (no RENAME_NOREPLACE), a second link, which fails where the name is
  // taken, and the temporary name removed.
  if (::renameat2(directory_, names.temporary.c_str(), directory_, names.target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(directory_, names.temporary.c_str(), directory_, names.target.c_str(), 0) != 0) return errno;
    std::ignore = ::unlinkat(directory_, names.temporary.c_str(), 0);
  }
  names.temporary.clear();
  return 0;
}

DiskResult<Disk::Handle> PosixDisk::createTemporary(int drive, const std::string& host, SaveMode mode) {
  if (const int err = reach(drive)) return {err};
  if (!isPlainHostName(host)) return {EINVAL};
  if (mode == SaveMode::NewName) {
    // No old file to keep and none to hand its owner on: an unnamed file, which no other
    // copy of the program can see, takes the name at the end; where there are none, a named
    // temporary file, locked as any other.
    std::string temporary;
    int fd = temporaries_ == Temporaries::UnnamedWherePossible ? createUnnamed(false) : kNoUnnamedFiles;
    if (fd == kNoUnnamedFiles) fd = createExclusive(temporary);
    if (fd < 0) return {-fd};
    saves_[fd] = Save{temporary, host, true};
    return {0, fd};
  }
  // Only a file can be replaced; a directory, a device or a pipe of that name cannot, and a
  // label file is never written in place.
  if (host::placementOf(directory_, host.c_str()) == host::Placement::InPlace) return {EISDIR};
  // A file the user may not write is write protected, though the directory is not.
  if (::faccessat(directory_, host.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
    return {EACCES};
  }
  // Only a regular file of the directory hands its owner and mode on. A symbolic link is
  // replaced by a file of the user's own (its target, maybe someone else's, is left alone),
  // and a set-user-ID or set-group-ID bit is never handed on.
  struct stat own {};
  const bool inherits = ::fstatat(directory_, host.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(own.st_mode);
  removeAbandoned();
  std::string temporary;
  int fd = temporaries_ == Temporaries::UnnamedWherePossible ? createUnnamed(true) : kNoUnnamedFiles;
  if (fd == kNoUnnamedFiles) fd = createExclusive(temporary);
  if (fd < 0) return {-fd};
  if (inherits) {
    // The owner first: a change of owner may clear mode bits.
    if (own.st_uid != ::geteuid() || own.st_gid != ::getegid()) std::ignore = ::fchown(fd, own.st_uid, own.st_gid);
    std::ignore = ::fchmod(fd, own.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
  }
  saves_[fd] = Save{temporary, host};
  return {0, fd};
}

int PosixDisk::writeBlock(Handle file, ConstBlock block) {
  return host::writeAll(file, block.data(), block.size(), ENOSPC).error;
}

int PosixDisk::sync(Handle file) {
  const auto save = saves_.find(file);
  if (save != saves_.end() && save->second.newName) return 0;
  if (retried([&] { return ::fsync(file); }) == 0) return 0;
  // A file system that cannot flush (EINVAL) has nothing held back to flush.
  return errno == EINVAL ? 0 : errno;
}

int PosixDisk::renameOver(Handle file) {
  const auto save = saves_.find(file);
  if (save == saves_.end()) return EBADF;
  Save& names = save->second;
  if (names.newName) {
    // Neither the file nor the directory is flushed.
    if (const int err = nameNewFile(file, names)) return err;
    std::ignore = ::close(file);
    saves_.erase(save);
    return 0;
  }
  // An unnamed file gets a temporary name first: a name cannot be given straight over an
  // existing file, but a rename replaces it in one step.
  const bool unnamed = names.temporary.empty();
  if (unnamed) {
    if (const int err = linkUnnamedTemporary(file, names.temporary)) {
      names.temporary.clear();
      return err;
    }
  }
  // A directory, a device or a pipe put at the name while the file was written stays there.
  if (int err = host::renameOverFile(directory_, names.temporary.c_str(), names.target.c_str()); err != 0) {
    if (err == host::kNotARegularFile) err = EISDIR;
    if (unnamed) {
      // Unnamed again, as it was before the attempt.
      std::ignore = ::unlinkat(directory_, names.temporary.c_str(), 0);
      names.temporary.clear();
    }
    return err;
  }
  std::ignore = ::close(file);  // the data is flushed and in place; closing cannot lose it
  saves_.erase(save);
  // The rename itself is flushed too, so that after a power cut the name leads to the new
  // file. A file system that cannot flush a directory (EINVAL) keeps nothing back.
  if (retried([&] { return ::fsync(directory_); }) != 0 && errno != EINVAL) return errno;
  return 0;
}

void PosixDisk::removeTemporary(Handle file) {
  const auto save = saves_.find(file);
  if (save == saves_.end()) return;
  std::ignore = ::close(file);
  // Best effort: a save that failed has already been reported. An unnamed file is gone with
  // its descriptor.
  const Save& names = save->second;
  if (!names.temporary.empty()) {
    std::ignore = ::unlinkat(directory_, names.temporary.c_str(), 0);
  }
  saves_.erase(save);
}

void PosixDisk::removeAbandoned() {
  const int fd = retried([&] { return ::openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    std::ignore = ::close(fd);
    return;
  }
  const std::string_view prefix = kTemporaryPrefix;
  while (const dirent* entry = ::readdir(stream)) {
    const char* name = entry->d_name;
    if (!std::string_view(name).starts_with(prefix)) continue;
    // Only a regular file is opened: opening a device or a pipe could have effects of its own.
    struct stat named {};
    if (::fstatat(directory_, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    const int file = retried(
        [&] { return ::openat(directory_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (file < 0) continue;
    // Held: a save going on. Taken: nobody saves into it any more. The name is looked at
    // again under the lock, so that only the file that was found unlocked is removed.
    if (::flock(file, LOCK_EX | LOCK_NB) == 0 && stillNamed(directory_, name, file)) {
      std::ignore = ::unlinkat(directory_, name, 0);
    }
    std::ignore = ::close(file);
  }
  std::ignore = ::closedir(stream);
}

DiskResult<FileKind> PosixDisk::inspect(int drive, const std::string& host) {
  if (const int err = reach(drive)) return {err};
  if (!isPlainHostName(host)) return {0, FileKind::None};
  struct stat st {};
  if (::fstatat(directory_, host.c_str(), &st, 0) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG) return {0, FileKind::None};
    return {errno};
  }
  return {0, S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other};
}

int PosixDisk::remove(int drive, const std::string& host) {
  if (const int err = reach(drive)) return err;
  if (!isPlainHostName(host)) return ENOENT;
  return ::unlinkat(directory_, host.c_str(), 0) == 0 ? 0 : errno;
}

DiskResult<std::vector<DirEntry>> PosixDisk::list(int drive) {
  if (const int err = reach(drive)) return {err};
  // The stream needs a descriptor of its own: closing it closes that descriptor.
  const int fd = retried([&] { return ::openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return {errno};
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    const int err = errno;
    std::ignore = ::close(fd);
    return {err};
  }
  DiskResult<std::vector<DirEntry>> result;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      result.err = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // Only a link, or a file system that does not tell, costs a look at the file itself.
      struct stat st {};
      regular = ::fstatat(directory_, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    result.value.push_back(DirEntry{std::string(name), regular});
  }
  std::ignore = ::closedir(stream);
  return result;
}

}  // namespace console
