#include "bulk/text/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bulk {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

ReadError::ReadError(const std::string& shown, int error)
    : std::runtime_error(shown + " cannot be read: " + std::strerror(error)), err(error) {}

InputFile::~InputFile() {
  if (owned_) ::close(fd_);
}

int InputFile::open(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  fd_ = fd;
  owned_ = true;
  inspect();
  return 0;
}

void InputFile::useStandardInput() {
  fd_ = STDIN_FILENO;
  owned_ = false;
  inspect();
}

void InputFile::inspect() {
  struct stat st {};
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<double>(st.st_size) : 0;
}

int InputFile::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (failure_ != 0) throw ReadError(shown_, failure_);
  buffer_.resize(kPiece);
  ssize_t n = 0;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR && !(stopped_ && stopped_()));
  if (n < 0 && errno == EINTR) return traits_type::eof();
  if (n < 0) throw ReadError(shown_, errno);
  if (n == 0) return traits_type::eof();
  position_ += static_cast<std::size_t>(n);
  setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
  return traits_type::to_int_type(buffer_.front());
}

}  // namespace bulk
