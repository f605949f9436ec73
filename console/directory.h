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

class Directory {
 public:
  Directory(Disk& disk, Screen& screen, TextFile& files);

  void list(const Text& pattern);  // pattern "*.EXT"
  // The files `list` would show, in the same order; none is no error here.
  std::vector<DiskName> matching(const Text& pattern);
  void remove(const Text& name);

 private:
  Disk& disk_;
  Screen& screen_;
  TextFile& files_;
};

}  // namespace console
