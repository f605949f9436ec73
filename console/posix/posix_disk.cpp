#include "console/posix/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <tuple>

#include "console/disk_name.h"

namespace console {

namespace {

constexpr int kNoDisk = ENOMEDIUM;
constexpr int kTemporaryAttempts = 32;

// A system call that a signal cut short is simply made again.
template <class Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace

PosixDisk::PosixDisk(const char* directory) : names_(std::random_device{}()) {
  directory_ = retried([&] { return ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (directory_ < 0) directoryErr_ = errno;
}

PosixDisk::~PosixDisk() {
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
    std::ignore = ::close(fd);
    return {ENOENT};
  }
  return {0, fd};
}

DiskResult<std::size_t> PosixDisk::readBlock(Handle file, Block block) {
  std::size_t got = 0;
  while (got < block.size()) {
    const ssize_t n = retried([&] { return ::read(file, block.data() + got, block.size() - got); });
    if (n < 0) return {errno};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {0, got};
}

void PosixDisk::closeReading(Handle file) { std::ignore = ::close(file); }

int PosixDisk::createExclusive(std::string& temporary) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08lx", static_cast<unsigned long>(names_() & 0xFFFFFFFFu));
    temporary = std::string(kTemporaryPrefix) + suffix;
    // The user's umask applies to a new file, as to any file the user creates.
    const int fd = retried([&] {
      return ::openat(directory_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

DiskResult<Disk::Handle> PosixDisk::createTemporary(int drive, const std::string& host) {
  if (const int err = reach(drive)) return {err};
  if (!isPlainHostName(host)) return {EINVAL};
  if (newFiles_ == NewFiles::InPlace) {
    // Made only where the name is new; a name that is there takes the safe save below.
    const int fd = retried([&] {
      return ::openat(directory_, host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd >= 0) {
      saves_[fd] = Save{{}, host, true};
      return {0, fd};
    }
    if (errno != EEXIST) return {errno};
  }
  struct stat old {};
  const bool replacing = ::fstatat(directory_, host.c_str(), &old, 0) == 0;
  if (replacing) {
    // Only a file can be replaced; a directory or a device of that name cannot.
    if (!S_ISREG(old.st_mode)) return {EISDIR};
    // A file the user may not write is write protected, though the directory is not.
    if (::faccessat(directory_, host.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
      return {EACCES};
    }
  }
  std::string temporary;
  const int fd = createExclusive(temporary);
  if (fd < 0) return {-fd};
  if (replacing) {
    // The new file keeps the old one's permissions and, where the host allows, its owner.
    std::ignore = ::fchmod(fd, old.st_mode & 07777);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) std::ignore = ::fchown(fd, old.st_uid, old.st_gid);
  }
  saves_[fd] = Save{temporary, host};
  return {0, fd};
}

int PosixDisk::writeBlock(Handle file, ConstBlock block) {
  std::size_t put = 0;
  while (put < block.size()) {
    const ssize_t n = retried([&] { return ::write(file, block.data() + put, block.size() - put); });
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    put += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDisk::sync(Handle file) {
  const auto save = saves_.find(file);
  if (save != saves_.end() && save->second.inPlace) return 0;
  if (retried([&] { return ::fsync(file); }) == 0) return 0;
  // A file system that cannot flush (EINVAL) has nothing held back to flush.
  return errno == EINVAL ? 0 : errno;
}

int PosixDisk::renameOver(Handle file) {
  const auto save = saves_.find(file);
  if (save == saves_.end()) return EBADF;
  if (!save->second.inPlace &&
      ::renameat(directory_, save->second.temporary.c_str(), directory_, save->second.target.c_str()) != 0) {
    return errno;
  }
  // The data is in place (and flushed, for a safe save); closing cannot lose it.
  std::ignore = ::close(file);
  saves_.erase(save);
  return 0;
}

void PosixDisk::removeTemporary(Handle file) {
  const auto save = saves_.find(file);
  if (save == saves_.end()) return;
  std::ignore = ::close(file);
  // Best effort: a save that failed has already been reported. A new file written in place
  // goes again, as if never made.
  const std::string& made = save->second.inPlace ? save->second.target : save->second.temporary;
  std::ignore = ::unlinkat(directory_, made.c_str(), 0);
  saves_.erase(save);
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
