#pragma once
// Label file names: a label is saved under the name typed at the save question followed by
// ".TGW", by the program's own rules for file names (eight bytes and three, letter case kept);
// a name stands for a label file of the current directory only when it names no drive, no
// device and no folder, and the extension TGW.

#include <optional>
#include <string>
#include <vector>

#include "console/disk.h"
#include "console/disk_name.h"
#include "console/text.h"

namespace label {

// Every label file's name is the name as typed followed by this.
inline constexpr const char* kLabelExtension = ".TGW";
// The pattern the label files of the directory match.
inline constexpr const char* kLabelFilePattern = "*.TGW";

// The file name a name typed at the save question or the open question stands for.
inline console::Text labelFileText(const console::Text& typed) { return typed + kLabelExtension; }

struct LabelName {
  console::DiskName disk;
  console::Text typed;  // the name field without its trailing blanks: the name as typed
  std::string host;     // the file in the current directory, "NAME.TGW" in UTF-8

  // The text given to the file operations, which converts back to `disk`.
  console::Text fileText() const { return labelFileText(typed); }
};

// The label file a name stands for, typed as at the save question (so "SMITH" and
// "SMITH.TGW" name the same file); nothing when it names no label file of this directory.
std::optional<LabelName> labelNamed(const console::Text& typed);

// Whether a name typed at the program's FILE NAME question comes back as it is: not so for one
// with a blank at either end, a comma or a quote, which the program could not open again.
bool typeableName(const console::Text& name);

// Every label file of the directory, in the order the main screen lists them. Raises the
// disk's error when the directory cannot be read.
std::vector<LabelName> labelFilesIn(console::Disk& disk);

}  // namespace label
