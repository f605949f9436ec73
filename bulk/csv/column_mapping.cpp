#include "bulk/csv/column_mapping.h"

#include <algorithm>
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

// A role's place, as the words of a message say it: "home ", "work ", "other ", or nothing.
std::string placeWords(const ColumnRole& role) {
  switch (role.where) {
    case Where::Home: return "home ";
    case Where::Work: return "work ";
    case Where::Other: return "other ";
    case Where::Numbered: return "address " + std::to_string(role.group) + " ";
    case Where::Plain: break;
  }
  return {};
}

// What a role fills, in words: "the home city", "line 3".
std::string roleWords(const ColumnRole& role) {
  switch (role.part) {
    case Part::File: return "the label file's name";
    case Part::LabelField:
      return role.field == kLabelPhoneField ? "the label's phone" : "line " + std::to_string(role.field + 1);
    case Part::FullName: return "the full name";
    case Part::Prefix: return "the title";
    case Part::Given: return "the given name";
    case Part::Middle: return "the middle name";
    case Part::Family: return "the family name";
    case Part::Suffix: return "the name's suffix";
    case Part::Organization: return "the organisation";
    case Part::PoBox: return "the " + placeWords(role) + "post office box";
    case Part::Street: return "the " + placeWords(role) + "street";
    case Part::Formatted: return "the " + placeWords(role) + "whole address";
    case Part::Locality: return "the " + placeWords(role) + "city";
    case Part::Region: return "the " + placeWords(role) + "state or region";
    case Part::Postcode: return "the " + placeWords(role) + "postcode";
    case Part::Country: return "the " + placeWords(role) + "country";
    case Part::AddressKind: return "the kind of address " + std::to_string(role.group);
    case Part::PhoneKind: return "the kind of phone " + std::to_string(role.group);
    default: return "one part";
  }
}

// A column as a choice names it: its header, quoted, with its place where the header repeats it.
std::string chosenColumn(const ColumnMapping& mapping, std::size_t i) {
  std::size_t same = 0;
  for (const std::string& name : mapping.names) same += name == mapping.names[i] ? 1 : 0;
  const std::string& name = mapping.names[i];
  const std::string shown = name.empty() ? columnName(name, i) : console::quoted(name);
  return same > 1 ? shown + " (column " + std::to_string(i + 1) + ")" : shown;
}

// A column that feeds nothing after all, with the reason the dry run gives.
void dropRole(ColumnMapping& mapping, std::size_t i, const std::string& why) {
  mapping.roles[i].reset();
  mapping.choices.push_back(chosenColumn(mapping, i) + " is not used: " + why);
}

// The names that stand for two parts, settled by the columns beside them: a name beside the
// label's lines is its file's, "Name" beside a given name is the family name, and so on.
void settleNames(ColumnMapping& mapping) {
  const bool given = hasPart(mapping, Part::Given);
  const bool family = hasPart(mapping, Part::Family);
  bool yahoo = false;
  for (const std::string& name : mapping.names) yahoo = yahoo || marksYahooLayout(name);
  const std::string nameWord = foldedWord("name");
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role && yahoo) role = roleInYahooLayout(mapping.names[i]);
    if (!role) continue;
    if (mapping.labelColumns) {
      // Beside the label's own lines, as `tagwell export` used to write them, "name" is the
      // label file's name, and a phone is the label's phone.
      if (foldedWord(mapping.names[i]) == nameWord) role->part = Part::File;
      if (role->part == Part::Phone && role->where != Where::Numbered) *role = labelFieldRole(kLabelPhoneField);
    }
    if (role->part == Part::NameOrFamily) role->part = given && !family ? Part::Family : Part::FullName;
    if (role->part == Part::NameOrGiven) role->part = family && !given ? Part::Given : Part::FullName;
    if (role->part == Part::PrefixOrJobTitle) {
      role->part = Part::Prefix;
      if (yahoo) dropRole(mapping, i, "in Yahoo's layout it is the job title, not part of the name");
    }
  }
}

bool isPlaced(const std::optional<ColumnRole>& role) {
  return role && isAddressPart(role->part) && (role->where == Where::Home || role->where == Where::Work ||
                                               role->where == Where::Other);
}
bool isPlain(const std::optional<ColumnRole>& role) {
  return role && isAddressPart(role->part) && role->where == Where::Plain;
}

// The addresses' columns settled: a part named alone right after a home or work column is of
// that address (Thunderbird in French writes "Ville" and "Code postal" once for each); where
// every address is named home, work or other, a part named alone is of none ("Ort", Outlook's
// location in German) and is not used; and "Address" beside a street of its place is the
// whole address.
void settleAddresses(ColumnMapping& mapping) {
  bool placed = false;
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    if (i > 0 && isPlain(mapping.roles[i]) && isPlaced(mapping.roles[i - 1])) {
      mapping.roles[i]->where = mapping.roles[i - 1]->where;
    }
    placed = placed || isPlaced(mapping.roles[i]);
  }
  bool plainStreet = false;
  for (const std::optional<ColumnRole>& role : mapping.roles) {
    plainStreet = plainStreet || (isPlain(role) && (role->part == Part::Street || role->part == Part::AddressOrStreet ||
                                                    role->part == Part::Formatted));
  }
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    if (placed && !plainStreet && isPlain(mapping.roles[i])) {
      dropRole(mapping, i, "the file's addresses are named home, work or other, and this column names none of them");
    }
  }
  for (std::optional<ColumnRole>& role : mapping.roles) {
    if (!role || role->part != Part::AddressOrStreet) continue;
    bool street = false;
    for (const std::optional<ColumnRole>& other : mapping.roles) {
      street = street || (other && other->part == Part::Street && other->where == role->where);
    }
    role->part = street ? Part::Formatted : Part::Street;
  }
}

// What a role fills, as one number: two columns of the same number fill the same part. (A role
// has a group or a label field, never both; a part named alone fills the other address.)
std::size_t slotOf(const ColumnRole& role) {
  const Where where = role.where == Where::Plain ? Where::Other : role.where;
  return static_cast<std::size_t>(role.part) * 4096 + static_cast<std::size_t>(where) * 1024 + role.group +
         role.field;
}

// Of two columns that feed one part (except those several columns add to: street lines,
// phones), the first is used, and the dry run says so.
void chooseAmongTwins(ColumnMapping& mapping) {
  std::vector<std::pair<std::size_t, std::size_t>> seen;  // (slot, position)
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role || role->part == Part::Extended || role->part == Part::Phone) continue;
    const std::size_t slot = slotOf(*role);
    const auto twin = std::find_if(seen.begin(), seen.end(), [&](const auto& entry) { return entry.first == slot; });
    if (twin == seen.end()) {
      seen.emplace_back(slot, i);
      continue;
    }
    dropRole(mapping, i, chosenColumn(mapping, twin->second) + " gives " + roleWords(*role) +
                             " already (of two columns for one part, the first is used)");
  }
}

// The columns that feed nothing, listed.
void listUnused(ColumnMapping& mapping) {
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    if (mapping.roles[i]) continue;
    const std::string& name = mapping.names[i];
    mapping.unused.push_back(name.empty() ? columnName(name, i) : console::quoted(name));
  }
}

// The roles that depend on the columns beside them, settled, one chosen of two that feed one
// part; the columns that feed nothing listed.
void settleRoles(ColumnMapping& mapping) {
  settleNames(mapping);
  settleAddresses(mapping);
  chooseAmongTwins(mapping);
  listUnused(mapping);
}

// Why the mapping cannot be used: no column a label can be made from; empty when it can.
std::string mappingProblem(const ColumnMapping& mapping, const char* where) {
  for (const std::optional<ColumnRole>& role : mapping.roles) {
    if (role && role->part != Part::File) return {};
  }
  return std::string(where) +
         " names no column of an address (a name, street, city, postcode, country or phone, as address books and "
         "spreadsheets name them, or line1 to line4); give them with --columns";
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
      {"addressee",
       {Part::FullName, Part::Prefix, Part::Given, Part::Middle, Part::Family, Part::Suffix, Part::Organization},
       std::nullopt});
  groups.push_back({"street", {Part::Street, Part::Extended, Part::PoBox}, std::nullopt});
  groups.push_back({"whole address, used only where its address has no street, post office box, city or postcode",
                    {Part::Formatted},
                    std::nullopt});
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
  for (const std::string& choice : mapping.choices) lines.push_back(choice);
  if (!mapping.unused.empty()) {
    std::string line = "not used:";
    for (std::size_t i = 0; i < mapping.unused.size(); ++i) line += (i ? ", " : " ") + mapping.unused[i];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace bulk
