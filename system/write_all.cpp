#include "system/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace host {

Written writeAll(int fd, const void* data, std::size_t size, int nothingTaken) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  Written written;
  while (written.count < size) {
    const ssize_t n = ::write(fd, bytes + written.count, size - written.count);
    if (n > 0) {
      written.count += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    written.error = n < 0 ? errno : nothingTaken;
    break;
  }
  return written;
}

}  // namespace host
