#pragma once
// The printer-code menu: a screen of its own that sends one of the five Epson print-style
// codes (label/printer_codes.h) at a time, until the user goes back to the main screen.

#include <array>
#include <string>

namespace label {

struct Program;
enum class Place;

struct MenuItem {
  int row;
  int column;
  const char* text;
  bool lineEnd;
};

// In the order they are written: the items, then the hint on row 3, then the footer.
inline constexpr std::array<MenuItem, 8> kCodeMenuItems{{
    {6, 1, "1.  ENHANCED PRINT(PICA & ALT ONLY)", true},
    {7, 1, "2.  ALTERNATE CHARACTER SET (RX80)", true},
    {8, 1, "3.  ELITE PRINT", true},
    {9, 1, "4.  CONDENSED PRINT", true},
    {10, 1, "5.  REINITIALIZE PRINTER (POWER-ON DEFAULTS)", true},
    {11, 1, "6.  EXIT TO MAIN PROGRAM", true},
    {3, 1, "Reinitialize (option 5) between selections", true},
    {24, 26, "MAKE SURE PRINTER IS ON-LINE", false},
}};

Place printerCodeMenu(Program& program);

// The print job's title for printer code `choice` (1 to 5): its number and its menu words.
std::string printerCodeJobTitle(int choice);

}  // namespace label
