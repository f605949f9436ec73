#pragma once
// The five Epson print-style codes the program sends: the code menu's and the print command's.

#include <array>
#include <cstdint>
#include <vector>

#include "console/printer.h"

namespace label {

// The bytes each code sends; the closing 7 sounds the printer's buzzer.
inline const std::array<std::vector<std::uint8_t>, 5> kPrinterCodes{{
    {27, 69, 7},  // emphasized print
    {27, 52, 7},  // italic (alternate) character set
    {27, 77, 7},  // elite pitch
    {15, 7},      // condensed print
    {27, 64, 7},  // power-on settings
}};

// Sends one code to the printer, each byte as a text of its own, with no line end.
void sendPrinterCode(console::Printer& printer, const std::vector<std::uint8_t>& code);

}  // namespace label
