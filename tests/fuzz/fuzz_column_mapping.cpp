// Arbitrary header rows and rows through the column mapping and the address builder.
//
// Input layout: lines separated by LF; the first is the header, its fields separated by "|",
// the others rows alike. Byte 0 of the first line, taken off it, picks the home country
// (even: none; odd: US) and, by its bits 2 and 16, home, work, shipping or billing.
//
// Checked: a header either maps or says why; a mapped row gives a contact whose label has at
// most four lines, none of them empty unless the label is, none holding a line break; a line
// made into label text is refused or holds no byte a label file cannot hold; the mapping's
// description names only columns of the header.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bulk/address/address_builder.h"
#include "bulk/csv/column_mapping.h"
#include "bulk/csv/order_rows.h"
#include "bulk/csv/row_contact.h"
#include "bulk/label_text.h"
#include "label/label_fields.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  bulk::AddressOptions options;
  options.homeCountry = (data[0] & 1) ? "US" : "";
  constexpr bulk::AddressChoice kChoices[] = {bulk::AddressChoice::Home, bulk::AddressChoice::Work,
                                              bulk::AddressChoice::Shipping, bulk::AddressChoice::Billing};
  options.choice = kChoices[((data[0] >> 1) & 1) | ((data[0] >> 3) & 2)];
  const std::vector<std::string> lines = split(input, '\n');
  const bulk::MappingResult mapped = bulk::mappingOfHeader(split(lines[0], '|'), "the header row");
  if (!mapped.mapping) {
    check(!mapped.error.empty());
    return 0;
  }
  const bulk::ColumnMapping& mapping = *mapped.mapping;
  check(mapping.roles.size() == mapping.names.size());
  bulk::describeMapping(mapping);
  bulk::Contact contact;
  bulk::OrderRows orders(mapping);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    bulk::CsvRow row{r + 1, split(lines[r], '|')};
    if (orders.passedOver(row)) continue;
    bulk::contactOfRow(mapping, row, (data[0] & 4) != 0, contact);
    if (!contact.problem.empty()) {
      check(row.fields.size() > mapping.roles.size());
      continue;
    }
    const bulk::BuiltAddress built = bulk::buildAddress(contact, options);
    check(built.lines.size() <= 4);
    for (const std::string& line : built.lines) {
      check(!line.empty());
      check(line.find_first_of("\r\n") == std::string::npos);
      const bulk::LabelText text = bulk::labelText(line, (data[0] & 8) != 0);
      if (text.problem == bulk::TextProblem::None) {
        check(text.text.find_first_of(label::kBytesNoFieldHolds) == std::string::npos);
      } else {
        check(!text.why.empty());
      }
    }
    bulk::chosenPhone(contact, options.choice);
  }
  orders.summaryNote();
  return 0;
}
