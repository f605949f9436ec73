#include "bulk/csv/column_mapping.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "bulk/address/text_folding.h"
#include "bulk/csv/csv_rows.h"
#include "console/quoted.h"

namespace bulk {

namespace {

// A column as messages name it: its header, or its place where the header leaves it empty.
std::string columnName(const std::string& name, std::size_t i) {
  return name.empty() ? "(column " + std::to_string(i + 1) + ")" : name;
}

// The header's names, trimmed, and the role each has on its own.
ColumnMapping rolesOfHeader(const std::vector<std::string>& header) {
  ColumnMapping mapping;
  for (const std::string& field : header) {
    const std::string name = trimmedField(field);
    std::optional<ColumnRole> role = roleOfHeader(name);
    if (role && isLabelLine(*role)) mapping.labelColumns = true;
    mapping.names.push_back(name);
    mapping.roles.push_back(role);
  }
  return mapping;
}

bool hasPart(const ColumnMapping& mapping, Part part) {
  for (const std::optional<ColumnRole>& role : mapping.roles) {
    if (role && role->part == part) return true;
  }
  return false;
}

// The roles that depend on the columns beside them, settled; the columns that feed nothing
// listed.
void settleRoles(ColumnMapping& mapping) {
  const bool given = hasPart(mapping, Part::Given);
  const bool family = hasPart(mapping, Part::Family);
  const std::string nameWord = foldedWord("name");
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) {
      const std::string& name = mapping.names[i];
      mapping.unused.push_back(name.empty() ? columnName(name, i) : console::quoted(name));
      continue;
    }
    if (mapping.labelColumns) {
      // Beside the label's own lines, as `tagwell export` used to write them, "name" is the
      // label file's name, and a phone is the label's phone.
      if (foldedWord(mapping.names[i]) == nameWord) role->part = Part::File;
      if (role->part == Part::Phone && role->where != Where::Numbered) *role = labelFieldRole(kLabelPhoneField);
    }
    if (role->part == Part::NameOrFamily) role->part = given && !family ? Part::Family : Part::FullName;
    if (role->part == Part::NameOrGiven) role->part = family && !given ? Part::Given : Part::FullName;
  }
}

// What a role fills, as one number: two columns of the same number fill the same part. (A role
// has a group or a label field, never both.)
std::size_t slotOf(const ColumnRole& role) {
  return static_cast<std::size_t>(role.part) * 4096 + static_cast<std::size_t>(role.where) * 1024 + role.group +
         role.field;
}

// Why the mapping cannot be used: a part fed by two columns, except those several columns add
// to (street lines, phones), or no column a label can be made from; empty when it can.
std::string mappingProblem(const ColumnMapping& mapping, const char* where) {
  std::vector<std::pair<std::size_t, std::size_t>> seen;  // (slot, position)
  bool feedsLabel = false;
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) continue;
    feedsLabel = feedsLabel || role->part != Part::File;
    if (role->part == Part::Extended || role->part == Part::Phone) continue;
    const std::size_t slot = slotOf(*role);
    for (const auto& [other, at] : seen) {
      if (other == slot) {
        return std::string(where) + " gives the same column twice (" + console::quoted(mapping.names[at]) + " and " +
               console::quoted(mapping.names[i]) + ")";
      }
    }
    seen.emplace_back(slot, i);
  }
  if (!feedsLabel) {
    return std::string(where) +
           " names no column of an address (a name, street, city, postcode, country or phone, as address books and "
           "spreadsheets name them, or line1 to line4); give them with --columns";
  }
  return {};
}

}  // namespace

MappingResult mappingOfHeader(const std::vector<std::string>& header, const char* where) {
  ColumnMapping mapping = rolesOfHeader(header);
  settleRoles(mapping);
  std::string problem = mappingProblem(mapping, where);
  if (!problem.empty()) return {std::nullopt, std::move(problem)};
  return {std::move(mapping), {}};
}

MappingResult mappingOfList(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    const std::size_t length = comma == std::string::npos ? std::string::npos : comma - start;
    std::string entry = trimmedField(std::string_view(list).substr(start, length));
    if (entry == "-") entry.clear();
    if (!entry.empty() && !roleOfHeader(entry)) {
      return {std::nullopt, "--columns: " + console::quoted(entry) +
                                " is not a column (line1 to line4, phone, file, a part of an address as address books "
                                "name it, or - for a column not used)"};
    }
    names.push_back(std::move(entry));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  MappingResult result = mappingOfHeader(names, "--columns");
  if (result.mapping) result.mapping->unused.clear();
  return result;
}

namespace {

// A line of the description: what it names, and the roles whose columns it lists.
struct DescribedGroup {
  std::string what;
  std::vector<Part> parts;
  std::optional<std::size_t> labelField;  // the label field whose own column it lists too

  bool holds(const ColumnRole& role) const {
    if (role.part == Part::LabelField) return labelField == role.field;
    for (const Part part : parts) {
      if (role.part == part) return true;
    }
    return false;
  }
};

std::vector<DescribedGroup> describedGroups() {
  std::vector<DescribedGroup> groups{{"file name", {Part::File}, std::nullopt}};
  for (std::size_t field = 0; field < kLabelPhoneField; ++field) {
    groups.push_back({"line " + std::to_string(field + 1), {}, field});
  }
  groups.push_back(
      {"addressee", {Part::FullName, Part::Prefix, Part::Given, Part::Middle, Part::Family, Part::Suffix}, std::nullopt});
  // The builder's rule for the company (address_builder.h), in words.
  groups.push_back({"company (on any address but a home one, or alone)", {Part::Organization, Part::Department},
                    std::nullopt});
  groups.push_back({"street", {Part::Street, Part::Extended, Part::PoBox}, std::nullopt});
  groups.push_back({"locality", {Part::Locality, Part::Region, Part::Postcode}, std::nullopt});
  groups.push_back({"country", {Part::Country}, std::nullopt});
  groups.push_back({"phone", {Part::Phone}, kLabelPhoneField});
  return groups;
}

}  // namespace

std::vector<std::string> describeMapping(const ColumnMapping& mapping) {
  std::vector<std::string> lines;
  for (const DescribedGroup& group : describedGroups()) {
    std::string columns;
    for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
      const std::optional<ColumnRole>& role = mapping.roles[i];
      if (!role || !group.holds(*role)) continue;
      columns += (columns.empty() ? "" : ", ") + console::quoted(columnName(mapping.names[i], i));
    }
    if (!columns.empty()) lines.push_back(group.what + ": " + columns);
  }
  if (!mapping.unused.empty()) {
    std::string line = "not used:";
    for (std::size_t i = 0; i < mapping.unused.size(); ++i) line += (i ? ", " : " ") + mapping.unused[i];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace bulk
