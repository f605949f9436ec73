#pragma once
// Label file names for the commands: a name is turned into a file name by the program's own
// rules, as if typed at the save question (".TGW" appended, eight bytes and three, letter case
// kept), and only a label file of the current directory is accepted: no drive, no device, no
// folder, and the extension TGW.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "console/disk_name.h"
#include "console/text.h"

namespace bulk {

struct LabelName {
  console::DiskName disk;
  console::Text typed;  // the name field without its trailing blanks: the name as typed
  std::string host;     // the file in the current directory, "NAME.TGW" in UTF-8

  // The text given to the file operations, which converts back to `disk`.
  console::Text fileText() const;
};

// The label file a name stands for, typed as at the save question (so "SMITH" and
// "SMITH.TGW" name the same file); nothing when it names no label file of this directory.
std::optional<LabelName> labelNamed(const console::Text& typed);

// A label file named on the command line (UTF-8); an error message when it names none.
struct NamedArgument {
  std::optional<LabelName> name;
  std::string error;
};
NamedArgument labelNamedByArgument(std::string_view argument);

// A name made from the addressee (UTF-8): its letters and digits without their accents, in
// capitals as the main screen asks names to be typed, at most eight; "LABEL" when it has none.
console::Text nameFromAddressee(std::string_view addressee);

// Whether a name typed at the program's FILE NAME question comes back as it is: not so for one
// with a blank at either end, a comma or a quote, which the program could not open again.
bool typeableName(const console::Text& name);

// Chooses the file name of each imported label. A name already taken, by a file that was in
// the directory at the start or by an earlier label of the same run, gets a numbered variant
// (SMITH, SMITH2, SMITH3 ..., the number replacing the name's last letters where eight would
// be passed). With `replace`, a file that was there at the start is replaced instead; a name
// given earlier in the same run is never replaced.
class NameChooser {
 public:
  NameChooser(std::set<std::string> existing, bool replace);

  struct Choice {
    LabelName name;
    bool variant = false;   // the name wanted was taken
    bool replaces = false;  // an existing file of that name is replaced
  };
  // Nothing when no free variant is left.
  std::optional<Choice> choose(const LabelName& wanted);

 private:
  bool taken(const std::string& host) const;
  // The first variant of `stem` that is free, which becomes taken.
  std::optional<LabelName> freeVariant(const console::Text& stem);

  std::set<std::string> existing_;
  std::set<std::string> given_;
  // By the variant's leading bytes and its count of digits: the next number to try.
  std::map<std::pair<console::Text, std::size_t>, std::size_t> nextNumber_;
  bool replace_;
};

}  // namespace bulk
