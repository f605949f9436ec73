#pragma once
// What can stand at an output's name besides a regular file, made in a test's folder: a
// folder, a FIFO, a null device (as /dev/null is: character device 1, 3; only where the test
// may make device nodes, as root), and a socket.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

enum class NonRegular { Folder, Fifo, NullDevice, Socket };

inline const std::vector<NonRegular> kEveryNonRegular = {NonRegular::Folder, NonRegular::Fifo, NonRegular::NullDevice,
                                                   NonRegular::Socket};

inline std::string nameOf(NonRegular kind) {
  switch (kind) {
    case NonRegular::Folder:
      return "folder";
    case NonRegular::Fifo:
      return "FIFO";
    case NonRegular::NullDevice:
      return "null device";
    case NonRegular::Socket:
      return "socket";
  }
  return "";
}

// The name of a test of it: its name without blanks.
inline std::string testNameOf(NonRegular kind) {
  std::string name = nameOf(kind);
  std::erase(name, ' ');
  return name;
}

// Makes it at `path`; false where the machine does not let the test (a device node without
// root), with errno set.
inline bool makeNonRegular(const std::filesystem::path& path, NonRegular kind) {
  switch (kind) {
    case NonRegular::Folder:
      return ::mkdir(path.c_str(), 0700) == 0;
    case NonRegular::Fifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case NonRegular::NullDevice:
      return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case NonRegular::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.string().size() >= sizeof address.sun_path) return false;
      std::strcpy(address.sun_path, path.c_str());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);  // the socket's name stays
      return bound;
    }
  }
  return false;
}

// Whether what stands at `path` is still the kind made there.
inline bool isStill(const std::filesystem::path& path, NonRegular kind) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (kind) {
    case NonRegular::Folder:
      return S_ISDIR(st.st_mode);
    case NonRegular::Fifo:
      return S_ISFIFO(st.st_mode);
    case NonRegular::NullDevice:
      return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    case NonRegular::Socket:
      return S_ISSOCK(st.st_mode);
  }
  return false;
}

}  // namespace testing_support
