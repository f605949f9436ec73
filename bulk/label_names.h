#pragma once
// Label file names for the commands: a name given on the command line, by the label's rules
// for its file names (label/label_names.h), and the name an imported label's file is given.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "console/text.h"
#include "label/label_names.h"

namespace console {
class Disk;
struct RunError;
}  // namespace console

namespace bulk {

using label::LabelName;
using label::labelNamed;
using label::typeableName;

// A label file named on the command line (UTF-8); an error message when it names none.
struct NamedArgument {
  std::optional<LabelName> name;
  std::string error;
};
NamedArgument labelNamedByArgument(std::string_view argument);

// A name made from the addressee (UTF-8): its letters and digits without their accents, in
// capitals as the main screen asks names to be typed, at most eight; "LABEL" when it has none.
console::Text nameFromAddressee(std::string_view addressee);

// Chooses the file name of each imported label. A name already taken, by a file that was in
// the directory at the start or by an earlier label of the same run, gets a numbered variant
// (SMITH, SMITH2, SMITH3 ..., the number replacing the name's last letters where eight would
// be passed). With `replace`, a file that was there at the start is replaced instead, the
// name wanted or a variant alike, so that the same rows give the same files on every run (two
// rows named SMITH give SMITH and SMITH2 again, not SMITH3 and SMITH4); a name given earlier
// in the same run is never replaced, and neither is what is not a regular file (a folder, a
// FIFO, a device), which is passed over as a taken name is.
class NameChooser {
 public:
  // `notFiles`: the names among `existing` that are not regular files.
  NameChooser(std::set<std::string> existing, std::set<std::string> notFiles, bool replace);

  struct Choice {
    LabelName name;
    bool variant = false;     // the name wanted was taken
    bool replaces = false;    // an existing file of that name is replaced
    bool passesOver = false;  // with `replace`: the name wanted is no regular file, left as it is
  };
  // Nothing when no free variant is left.
  std::optional<Choice> choose(const LabelName& wanted);
  // The name, given already, turned out not to be a regular file (it became one after the
  // start): it is never chosen again, and the next choice for `wanted` passes over it.
  std::optional<Choice> passOver(const LabelName& wanted, const std::string& host);

 private:
  bool taken(const std::string& host) const;
  // Whether a variant may be `host`: never given, and with `replace` a regular file or free,
  // else free.
  bool freeForVariant(const std::string& host) const;
  // The first variant of `stem` that is free, which becomes taken.
  std::optional<LabelName> freeVariant(const console::Text& stem);

  std::set<std::string> existing_;
  std::set<std::string> notFiles_;
  std::set<std::string> given_;
  // By the variant's leading bytes and its count of digits: the next number to try.
  std::map<std::pair<console::Text, std::size_t>, std::size_t> nextNumber_;
  bool replace_;
};

}  // namespace bulk
