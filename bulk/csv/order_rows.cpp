#include "bulk/csv/order_rows.h"

#include <algorithm>
#include <string_view>

namespace bulk {

namespace {

bool blank(std::string_view field) { return field.find_first_not_of(" \t") == std::string_view::npos; }

bool hasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

OrderRows::OrderRows(const ColumnMapping& mapping) : columns_(mapping.roles.size()) {
  for (std::size_t i = 0; i < mapping.roles.size(); ++i) {
    const std::optional<ColumnRole>& role = mapping.roles[i];
    if (!role) continue;
    if (role->part == Part::OrderKey && !key_) key_ = i;
    if (isAddressPart(role->part)) addressCells_.push_back(i);
  }
}

bool OrderRows::hasAddress(const CsvRow& row) const {
  return std::any_of(addressCells_.begin(), addressCells_.end(),
                     [&](std::size_t i) { return i < row.fields.size() && !blank(row.fields[i]); });
}

bool OrderRows::passedOver(const CsvRow& row) {
  if (!key_) return false;
  std::string key = *key_ < row.fields.size() ? trimmedField(row.fields[*key_]) : std::string();
  // A further line item: the order's number of the row before. One that the file ends in,
  // cut short, is refused as such rather than passed over.
  const bool cut = !row.lineEnded && row.fields.size() < columns_;
  if (!key.empty() && key == lastKey_ && !cut) {
    ++furtherItems_;
    return true;
  }
  // A line of text without an order's number or an address: a report's footer. (A blank line
  // stays one.)
  const bool text = std::any_of(row.fields.begin(), row.fields.end(),
                                [](const std::string& field) { return !blank(field); });
  if (text && !hasDigit(key) && !hasAddress(row)) {
    ++footerRows_;
    lastKey_.clear();
    return true;
  }
  lastKey_ = std::move(key);
  return false;
}

std::string OrderRows::summaryNote() const {
  std::string note;
  if (furtherItems_ > 0) {
    note = plural(furtherItems_, "further line item of an order", "further line items of orders") +
           " passed over (one label an order)";
  }
  if (footerRows_ > 0) {
    note += (note.empty() ? "" : "; ") + plural(footerRows_, "line", "lines") +
            " without an order's number or an address passed over (a report's footer)";
  }
  return note;
}

}  // namespace bulk
