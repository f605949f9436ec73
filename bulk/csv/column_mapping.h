#pragma once
// Which column of a CSV file feeds which part of a contact: the roles of a header row's words
// (or of the names given with --columns), with the names that stand for two parts settled by
// the columns beside them, and checked to give something a label can be made from. Where two
// columns feed one part, one is chosen and the mapping says which and why.

#include <optional>
#include <string>
#include <vector>

#include "bulk/csv/header_words.h"

namespace bulk {

struct ColumnMapping {
  std::vector<std::string> names;                // the header fields, trimmed
  std::vector<std::optional<ColumnRole>> roles;  // by position
  bool labelColumns = false;                     // the file gives the label's own lines
  bool orders = false;                           // a shop's order export, with a shipping or billing address
  std::vector<std::string> unused;               // the header fields that feed nothing, quoted
  std::vector<std::string> choices;              // which column was chosen where two feed one part, and why
};
struct MappingResult {
  std::optional<ColumnMapping> mapping;
  std::string error;
};
// The mapping of a header row; an error when it gives no column a label can be made from,
// unless `linesFromTemplates` (the templates name the columns). `where` names the header in
// the error ("the header row", "--columns").
MappingResult mappingOfHeader(const std::vector<std::string>& header, const char* where,
                              bool linesFromTemplates = false);
// The names of a list separated by commas (an empty entry or "-" is a column not used), each
// of which must be known.
MappingResult mappingOfList(const std::string& list);

// Which columns feed which part of the label, one line each.
std::vector<std::string> describeMapping(const ColumnMapping& mapping);

}  // namespace bulk
