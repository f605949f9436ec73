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

template <typename F>
bool anyRole(const ColumnMapping& mapping, F f) {
  for (const std::optional<ColumnRole>& role : mapping.roles) {
    if (role && f(*role)) return true;
  }
  return false;
}

bool hasPart(const ColumnMapping& mapping, Part part) {
  return anyRole(mapping, [part](const ColumnRole& role) { return role.part == part; });
}

// A role's place, as the words of a message say it: "home ", "work ", "other ", or nothing.
std::string placeWords(const ColumnRole& role) {
  switch (role.where) {
    case Where::Home: return "home ";
    case Where::Work: return "work ";
    case Where::Other: return "other ";
    case Where::Numbered: return "address " + std::to_string(role.group) + " ";
    case Where::Shipping: return "shipping ";
    case Where::Billing: return "billing ";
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

bool isStreetPart(Part part) {
  return part == Part::Street || part == Part::JoinedStreet || part == Part::Extended || part == Part::PoBox;
}

bool ofOrder(const ColumnRole& role) { return role.where == Where::Shipping || role.where == Where::Billing; }

// In a shop's order export: the plain address columns complete a shipping address that has a
// town but no street (Etsy's "Street 1" beside "Ship City"), where it has none of their part;
// a shipping street alone beside a whole plain address is that address in one cell (PayPal's
// "Shipping Address"), and not used; a "Name" beside whom the order goes to is the order's
// number (Shopify's "#1001"); and a "Phone" is the buyer's, one of the order's numbers, not
// the label's phone ready made.
void settleOrderRoles(ColumnMapping& mapping) {
  if (!anyRole(mapping, ofOrder)) return;
  mapping.orders = true;
  const auto has = [&](Where where, bool street) {
    return anyRole(mapping, [&](const ColumnRole& role) {
      return role.where == where && isAddressPart(role.part) && isStreetPart(role.part) == street;
    });
  };
  const bool completes = has(Where::Shipping, false) && !has(Where::Shipping, true);
  const bool inOneCell = has(Where::Shipping, true) && !has(Where::Shipping, false) && has(Where::Plain, true) &&
                         has(Where::Plain, false);
  const bool recipient = anyRole(mapping, [](const ColumnRole& role) {
    return ofOrder(role) && (role.part == Part::FullName || role.part == Part::Given || role.part == Part::Family);
  });
  bool key = hasPart(mapping, Part::OrderKey);
  for (std::optional<ColumnRole>& role : mapping.roles) {
    if (!role) continue;
    const Part part = role->part;
    if (completes && role->where == Where::Plain && isAddressPart(part) &&
        !anyRole(mapping, [part](const ColumnRole& r) { return r.where == Where::Shipping && r.part == part; })) {
      role->where = Where::Shipping;
    }
    if (inOneCell && role->where == Where::Shipping && isStreetPart(part)) {
      role.reset();
      continue;
    }
    if (recipient && !key && part == Part::NameOrFamily) {
      role->part = Part::OrderKey;
      key = true;
    }
    if (!mapping.labelColumns && part == Part::LabelField && role->field == kLabelPhoneField) {
      *role = ColumnRole{.part = Part::Phone};
    }
  }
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
// has a group or a label field, never both; a group is at most four digits; a part named alone
// fills the other address.)
std::size_t slotOf(const ColumnRole& role) {
  const Where where = role.where == Where::Plain ? Where::Other : role.where;
  return (static_cast<std::size_t>(role.part) << 20) + (static_cast<std::size_t>(where) << 16) + role.group +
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

// Why the mapping cannot be used (unless the label's lines come from templates): no column a
// label can be made from, or orders whose addresses have no street; empty when it can.
std::string mappingProblem(const ColumnMapping& mapping, const char* where, bool linesFromTemplates) {
  if (linesFromTemplates) return {};
  const bool orderAddress =
      anyRole(mapping, [](const ColumnRole& role) { return ofOrder(role) && isAddressPart(role.part); });
  if (orderAddress && !anyRole(mapping, [](const ColumnRole& role) { return isStreetPart(role.part); })) {
    return std::string(where) +
           " gives the orders' towns but no street, so no label could carry their address (Amazon's All Orders "
           "report is so: its Unshipped Orders report has the streets)";
  }
  const bool feedsLabel = anyRole(
      mapping, [](const ColumnRole& role) { return role.part != Part::File && role.part != Part::OrderKey; });
  if (!feedsLabel) {
    return std::string(where) +
           " names no column of an address (a name, street, city, postcode, country or phone, as address books and "
           "spreadsheets name them, or line1 to line4); give them with --columns";
  }
  return {};
}

}  // namespace

MappingResult mappingOfHeader(const std::vector<std::string>& header, const char* where, bool linesFromTemplates) {
  ColumnMapping mapping = rolesOfHeader(header);
  settleOrderRoles(mapping);
  settleRoles(mapping);
  std::string problem = mappingProblem(mapping, where, linesFromTemplates);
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
  std::vector<Part> parts = {};
  std::optional<std::size_t> labelField = std::nullopt;  // the label field whose own column it lists too
  std::optional<Where> order = std::nullopt;             // an order's address, whose every column it lists

  bool holds(const ColumnRole& role) const {
    if (role.part == Part::LabelField) return labelField == role.field;
    if (order || ofOrder(role)) return order == role.where;
    for (const Part part : parts) {
      if (role.part == part) return true;
    }
    return false;
  }
};

std::vector<DescribedGroup> describedGroups() {
  std::vector<DescribedGroup> groups{{.what = "file name", .parts = {Part::File}}};
  for (std::size_t field = 0; field < kLabelPhoneField; ++field) {
    groups.push_back({.what = "line " + std::to_string(field + 1), .labelField = field});
  }
  groups.push_back({.what = "order (one label each)", .parts = {Part::OrderKey}});
  groups.push_back({.what = "addressee",
                    .parts = {Part::FullName, Part::Prefix, Part::Given, Part::Middle, Part::Family, Part::Suffix}});
  // The builder's rule for the company (address_builder.h), in words.
  groups.push_back({.what = "company (on any address but a home one, or alone)",
                    .parts = {Part::Organization, Part::Department}});
  groups.push_back({.what = "street", .parts = {Part::Street, Part::JoinedStreet, Part::Extended, Part::PoBox}});
  groups.push_back({.what = "whole address, used only where its address has no street, post office box, city or postcode",
                    .parts = {Part::Formatted}});
  groups.push_back({.what = "locality", .parts = {Part::Locality, Part::Region, Part::RegionName, Part::Postcode}});
  groups.push_back({.what = "country", .parts = {Part::Country}});
  groups.push_back({.what = "phone", .parts = {Part::Phone}, .labelField = kLabelPhoneField});
  groups.push_back({.what = "shipping address", .order = Where::Shipping});
  groups.push_back({.what = "billing address", .order = Where::Billing});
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
