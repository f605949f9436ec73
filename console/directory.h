#pragma once
// The current directory as the program sees it: the listing of the files that match a
// pattern, six 12-character entries to a row, and the removal of one file by name.

#include <vector>

#include "console/disk_name.h"
#include "console/text.h"

namespace console {

class Disk;
class Screen;
class TextFile;

// The files of the directory a pattern "*.EXT" matches, in the directory's own order; only a
// name that converts back to its very host file is taken, so every name can be opened. Raises
// 64 for a pattern that names a device, and the disk's error when it cannot be listed.
std::vector<DiskName> matchingNames(Disk& disk, const Text& pattern);

class Directory {
 public:
  Directory(Disk& disk, Screen& screen, TextFile& files);

  void list(const Text& pattern);  // pattern "*.EXT"
  // The files `list` would show, in the same order (matchingNames); none is no error here.
  std::vector<DiskName> matching(const Text& pattern);
  void remove(const Text& name);

 private:
  Disk& disk_;
  Screen& screen_;
  TextFile& files_;
};

}  // namespace console
