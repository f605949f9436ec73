#pragma once
// The current directory as the program sees it: the listing of the files that match a
// pattern, six 12-character entries to a row, and the removal of one file by name.

#include "console/text.h"

namespace console {

class Disk;
class Screen;
class TextFile;

class Directory {
 public:
  Directory(Disk& disk, Screen& screen, TextFile& files);

  void list(const Text& pattern);  // pattern "*.EXT"
  void remove(const Text& name);

 private:
  Disk& disk_;
  Screen& screen_;
  TextFile& files_;
};

}  // namespace console
