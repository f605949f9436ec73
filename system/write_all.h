#pragma once
// Handing bytes to a descriptor that blocks (a file, a pipe, the socket of a helper): the
// host may take fewer than it was given, or stop for a signal, and neither is a failure.

#include <cerrno>
#include <cstddef>

namespace host {

struct Written {
  std::size_t count = 0;  // how many bytes went out, in order
  int error = 0;          // 0 when all went out; else the errno of the write that failed
  bool whole() const { return error == 0; }
};

// Writes every byte, again after a short write and after a signal, and stops at the first
// failure. A write that takes nothing and reports nothing counts as the error `nothingTaken`
// (an I/O error unless the caller knows better: a disk that takes nothing is full).
Written writeAll(int fd, const void* data, std::size_t size, int nothingTaken = EIO);

}  // namespace host
