#pragma once
// Importing labels from an address list: one label file per contact, written as the label
// program saves one. The contacts come from any ContactSource (a CSV file by its header, a
// vCard file); each becomes the four label lines and the phone (the address builder, or the
// label's own columns, or the templates given), converted to the PC character set; a contact
// the label file cannot hold is refused with its row number and the reason. A contact without
// a postal address makes no label (unless asked for), and the summary names it.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bulk/address/address_builder.h"
#include "bulk/address/contact.h"
#include "label/label_fields.h"

namespace console {
class Disk;
}  // namespace console

namespace bulk {

enum class Verbosity : std::uint8_t { Quiet, Normal, Verbose };

struct ImportOptions {
  std::optional<std::string> columns;  // given: no header row (unless `header`)
  bool header = false;                 // with `columns`: the first row is a header, passed over
  std::optional<char> delimiter;       // found from the header row when not given
  std::optional<std::string> encoding; // found from the file when not given
  std::optional<std::string> sheet;    // of a workbook: the first sheet when not given
  bool replace = false;
  bool dryRun = false;       // write nothing; show what would be written
  // A character the PC character set lacks is written in its closest form (Ł as L); false
  // (--strict): its row is refused.
  bool transliterate = true;
  bool keepEmpty = false;    // a contact without a postal address makes a label all the same
  bool unique = false;       // one label for contacts whose addressee and address fold alike
  AddressOptions address;    // home or work, the home country
  // Templates of label lines 1 to 4 and of the phone: the file's columns in braces.
  std::array<std::optional<std::string>, label::kAddressLines> lineTemplates;
  std::optional<std::string> phoneTemplate;
  Verbosity verbosity = Verbosity::Normal;
  // Asked before each row: the signal that asks the import to stop there, or 0 to go on.
  std::function<int()> stopRequested;
  // The input is a regular file, whose reading never waits: rows are read and converted
  // ahead of the writing, on a thread of their own (the source is then read on that thread
  // alone, and must not write to the import's streams).
  bool readAhead = false;
};

// The exit statuses: every row imported, each label written with a postal address; some
// refused, a label could not be saved, a label written without a postal address, or none
// with one (a file without rows, or whose rows give no postal address); nothing done (the
// input could not be read, or its templates or header could not be used).
inline constexpr int kAllImported = 0;
inline constexpr int kSomeRefused = 1;
inline constexpr int kNothingDone = 2;

// Imports the contacts of `source` into the current directory of `disk`. Refused
// contacts go to `err`, the summary line (and with dryRun, what would be written) to `out`;
// returns the exit status (128 and the signal's number when a signal stopped it between two
// contacts). `shown` names the input in messages, as it is to be shown.
int importContacts(ContactSource& source, const ImportOptions& options, console::Disk& disk, std::ostream& out,
                   std::ostream& err, const std::string& shown = {});

// Reads the CSV (`source` names it in messages, as it is to be shown) and imports it.
int importCsv(std::istream& in, const std::string& source, const ImportOptions& options, console::Disk& disk,
              std::ostream& out, std::ostream& err);

}  // namespace bulk
