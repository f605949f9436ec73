#pragma once
// The rows of a shop's order export that make no label of their own: the further line items
// of an order, which repeat the order's number of the row before them (Shopify leaves their
// addresses empty, Amazon and Etsy repeat them), and the lines of a report's footer after the
// orders (eBay's "36,record(s) downloaded" and the seller's lines), which have no address and
// no order's number.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bulk/csv/column_mapping.h"
#include "bulk/csv/csv_rows.h"

namespace bulk {

class OrderRows {
 public:
  // The orders of a file whose mapping has a column of the order's number; none otherwise.
  explicit OrderRows(const ColumnMapping& mapping);

  // Whether the row makes no label: a further line item or a footer, counted.
  bool passedOver(const CsvRow& row);

  // What was passed over, for the summary; empty for nothing.
  std::string summaryNote() const;

 private:
  bool hasAddress(const CsvRow& row) const;

  std::optional<std::size_t> key_;        // the column of the order's number
  std::vector<std::size_t> addressCells_;  // the columns of an address's parts
  std::size_t columns_ = 0;
  std::string lastKey_;  // the order's number of the row before, empty for none
  std::size_t furtherItems_ = 0;
  std::size_t footerRows_ = 0;
};

}  // namespace bulk
