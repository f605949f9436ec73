#include "label/printer_codes.h"

namespace label {

void sendPrinterCode(console::Printer& printer, const std::vector<std::uint8_t>& code) {
  for (std::uint8_t byte : code) printer.printText(console::Text(1, static_cast<char>(byte)));
}

}  // namespace label
