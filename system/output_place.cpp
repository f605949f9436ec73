#include "system/output_place.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace host {

namespace {

constexpr int kMostLinks = 40;  // as many as the system follows in one path

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool inProc(int directory, const std::string& folder) {
  const int fd = ::openat(directory, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct statfs fs {};
  const bool proc = ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
  ::close(fd);
  return proc;
}

// Whether the name, or a link on the way from it to the file, lies in the proc file system:
// /dev/stdout, /dev/fd/1 and /proc/self/fd/1 are names of an open descriptor's file, which
// a rename cannot replace (and would replace the link /dev/stdout itself).
bool namesADescriptor(int directory, const char* name) {
  std::string path = name;
  for (int link = 0; link < kMostLinks; ++link) {
    const std::string folder = folderOf(path);
    if (inProc(directory, folder)) return true;
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(directory, path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return false;
    const std::string next(target, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : folder + "/" + next;
  }
  return false;
}

}  // namespace

Placement placementOf(int directory, const char* name) {
  struct stat st {};
  if (::fstatat(directory, name, &st, 0) != 0) return Placement::Beside;
  if (!S_ISREG(st.st_mode) || namesADescriptor(directory, name)) return Placement::InPlace;
  return Placement::Beside;
}

int renameOverFile(int directory, const char* temporary, const char* name) {
  // Where nothing stands at the name, the rename cannot replace anything; where something
  // does (or the file system cannot rename so), it is looked at first.
  if (::renameat2(directory, temporary, directory, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return errno;
  if (placementOf(directory, name) == Placement::InPlace) return kNotARegularFile;
  return ::renameat(directory, temporary, directory, name) == 0 ? 0 : errno;
}

}  // namespace host
