#pragma once
// A sheet's row put together cell by cell, as each reader finds its cells, within the bounds
// of a row: a cell with a value past the most cells, a cell or a row longer than the longest
// is refused with the row's number.

#include <cstddef>
#include <string>

#include "bulk/sheet/sheet_reader.h"

namespace sheet {

class RowBuilder {
 public:
  explicit RowBuilder(const RowLimits& limits) : limits_(limits) {}

  // Starts row `number`, its cells empty.
  void start(std::size_t number);
  // The value of the cell in `column` (from 0); an empty one is not kept.
  void put(std::size_t column, std::string_view value);
  // Whether the row has a value; it is then moved into `row`. A row with a value past the
  // rows a sheet may have is refused.
  bool finish(SheetRow& row);
  std::size_t number() const { return row_.number; }

 private:
  const RowLimits& limits_;
  SheetRow row_;
  std::size_t bytes_ = 0;
};

// Refuses a row with a value numbered past the rows a sheet may have.
void checkRowNumber(std::size_t number);

// The cell text that Excel's XML writes escaped as _xHHHH_ (a control character such as a line
// break's CR), read back.
std::string unescapedCellText(std::string_view text);

}  // namespace sheet
