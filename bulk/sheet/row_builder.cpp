#include "bulk/sheet/row_builder.h"

#include <utility>

namespace sheet {

void checkRowNumber(std::size_t number) {
  if (number > kMostRows) {
    throw SheetError(number, "the sheet has a value in a row past row " + std::to_string(kMostRows) +
                                 ", the most a spreadsheet has");
  }
}

void RowBuilder::start(std::size_t number) {
  row_.number = number;
  row_.cells.clear();
  bytes_ = 0;
}

void RowBuilder::put(std::size_t column, std::string_view value) {
  if (value.empty()) return;
  if (column >= limits_.mostCells) {
    throw SheetError(row_.number, "a value in column " + std::to_string(column + 1) + ", past the " +
                                      std::to_string(limits_.mostCells) + " columns an address list may have");
  }
  if (value.size() > limits_.longestCell) {
    throw SheetError(row_.number, "a cell over " + std::to_string(limits_.longestCell) + " bytes");
  }
  bytes_ += value.size();
  if (bytes_ > limits_.longestRow) {
    throw SheetError(row_.number, "a row over " + std::to_string(limits_.longestRow) + " bytes");
  }
  if (row_.cells.size() <= column) row_.cells.resize(column + 1);
  row_.cells[column].assign(value);
}

bool RowBuilder::finish(SheetRow& row) {
  if (row_.cells.empty()) return false;
  checkRowNumber(row_.number);
  row.number = row_.number;
  std::swap(row.cells, row_.cells);
  return true;
}

std::string unescapedCellText(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "_x" && i + 7 <= text.size() && text[i + 6] == '_') {
      int code = 0;
      bool ok = true;
      for (std::size_t k = 2; k < 6; ++k) {
        const int digit = hex(text[i + k]);
        ok = ok && digit >= 0;
        code = code * 16 + digit;
      }
      if (ok && code < 0x80) {
        out += static_cast<char>(code);
        i += 6;
        continue;
      }
      if (ok && code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
        i += 6;
        continue;
      }
      if (ok && (code < 0xD800 || code > 0xDFFF)) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace sheet
