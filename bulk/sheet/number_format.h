#pragma once
// A number of a spreadsheet cell as the sheet shows it, by its number format: General as Excel
// writes it, digits padded with zeros (00000 gives a ZIP code its leading zero, 000-0000 the
// hyphen of a Japanese postcode), decimals, thousands, percent, literal text, and dates and
// times from the day number. Formats are Excel's codes (ECMA-376's numFmt), the built-in ones
// by their number.

#include <string>
#include <string_view>

namespace sheet {

// The code of a built-in format number; empty for one this table does not know (shown as
// General).
std::string_view builtInFormat(unsigned id);

// `value` as the format `code` shows it; `date1904`: the workbook counts its days from 1904.
std::string formattedNumber(double value, std::string_view code, bool date1904 = false);

// `value` as Excel's General shows it: at most eleven characters, integers whole.
std::string generalNumber(double value);

}  // namespace sheet
