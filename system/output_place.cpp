#include "system/output_place.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace host {

Placement placementOf(int directory, const char* name) {
  struct stat st {};
  if (::fstatat(directory, name, &st, 0) != 0) return Placement::Beside;
  return S_ISREG(st.st_mode) ? Placement::Beside : Placement::InPlace;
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
