#include "bulk/ldif_import.h"

#include "bulk/ldif/ldif_reader.h"

namespace bulk {

int importLdif(std::istream& in, const std::string& source, const ImportOptions& options, console::Disk& disk,
               std::ostream& out, std::ostream& err) {
  LdifReader records(in, source);
  return importContacts(records, options, disk, out, err);
}

}  // namespace bulk
