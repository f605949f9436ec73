#include "console/ports/file_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "console/ports/port_write.h"
#include "system/write_all.h"

namespace console {

FilePrinterPort::FilePrinterPort(std::string path, Links links) : path_(std::move(path)), links_(links) {}

FilePrinterPort::~FilePrinterPort() {
  if (fd_ >= 0) std::ignore = ::close(fd_);
}

int FilePrinterPort::openCurrent() {
  struct stat st {};
  if (fd_ >= 0) {
    if (::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) return 0;
    std::ignore = ::close(fd_);
    fd_ = -1;
  }
  // Non-blocking, so that a name turned into a pipe meanwhile cannot hold the program up.
  // O_NOFOLLOW refuses a link as the file itself (ELOOP), which reads as an I/O error.
  const int noFollow = links_ == Links::Refused ? O_NOFOLLOW : 0;
  const int fd =
      ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow, 0666);
  if (fd < 0) return errno;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::ignore = ::close(fd);
    return EIO;
  }
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return 0;
}

// One write for the whole run: the host either takes it all or says how much it took, and
// the byte after that is the one that failed.
PortResult FilePrinterPort::send(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (fd_ < 0 || checkName_) {
    if (const int error = openCurrent(); error != 0) {
      cause_ = cause(error);
      return {0, statusForError(error, Channel::kFile)};
    }
    checkName_ = false;
  }
  const host::Written written = host::writeAll(fd_, bytes.data(), bytes.size());
  if (written.whole()) return {written.count, 0};
  checkName_ = true;
  cause_ = cause(written.error);
  return {written.count, statusForError(written.error, Channel::kFile)};
}

std::string FilePrinterPort::cause(int error) const {
  // O_NOFOLLOW's refusal of a link.
  if (error == ELOOP && links_ == Links::Refused) return path_ + " is a symbolic link, which is never followed";
  return path_ + ": " + std::strerror(error);
}

}  // namespace console
