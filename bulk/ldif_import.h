#pragma once
// Importing an LDIF file, as a CSV file is imported: each person's record becomes a label
// through the address builder.

#include <iosfwd>
#include <string>

#include "bulk/label_import.h"

namespace console {
class Disk;
}  // namespace console

namespace bulk {

// Reads the LDIF records (`source` names the input in messages, as it is to be shown) and
// imports them; the rows of the messages and the summary are the records, counted from 1.
int importLdif(std::istream& in, const std::string& source, const ImportOptions& options, console::Disk& disk,
               std::ostream& out, std::ostream& err);

}  // namespace bulk
