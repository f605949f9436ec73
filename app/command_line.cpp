#include "app/command_line.h"

#include <string>
#include <string_view>

#include "console/quoted.h"
#include "protocol/helper_options.h"
#include "system/option_table.h"

namespace app {

namespace {

constexpr const char* kProgram = "tagwell";

// The help before its option lines; at most 79 columns a line, so that no terminal wraps it.
constexpr const char* kHelpAbout =
    "Usage: tagwell [OPTION]\n"
    "  or:  tagwell import|export|print ...  (each with its own --help)\n"
    "Make, print and keep mailing labels on an 80 by 25 terminal: type a label,\n"
    "correct it, print copies, keep it as a .TGW file in the current directory, and\n"
    "send Epson print-style codes. Every answer ends with Enter; Ctrl-Z suspends.\n"
    "\n";

// The help after its option lines.
constexpr const char* kHelpSettings =
    "\n"
    "Printer ports (read once at start): TAGWELL_LPT1, TAGWELL_LPT2, TAGWELL_LPT3\n"
    "  unset                  LPT1 prints to the file LPT1.PRN here; no LPT2, LPT3\n"
    "  none                   no such port\n"
    "  PATH                   a file (bytes are appended) or a device (/dev/usb/lp0)\n"
    "  socket://HOST[:PORT]   a network printer taking raw bytes (port 9100)\n"
    "  cups:QUEUE             raw jobs to a CUPS queue; cups: alone for the default\n"
    "  pdf:PATH               the labels drawn on label stock, kept in the PDF PATH\n"
    "  cups-pdf:QUEUE         the drawn labels as PDF jobs to any CUPS queue\n"
    "  zpl:DEST               the drawn labels as ZPL to a Zebra printer at DEST (a\n"
    "                         file, a device or socket://HOST[:PORT])\n"
    "TAGWELL_STOCK, TAGWELL_STOCK_OFFSET, TAGWELL_STOCK_START, TAGWELL_PRINTER_MODEL\n"
    "TAGWELL_STOCK_FIT        stock, offset, first label, model and fitting of long\n"
    "TAGWELL_STOCK_MARGINS    lines of pdf:, cups-pdf: and zpl:, and the margins\n"
    "                         (unset, a cups-pdf: queue's); see tagwell-render(1)\n"
    "TAGWELL_ZPL_DPI          the dots an inch of zpl:'s printhead: 203 (the\n"
    "                         default), 300 or 600\n"
    "TAGWELL_LPT_TIMEOUT      the printer time-out in seconds (10 by default)\n"
    "CUPS_SERVER              the CUPS server for cups: (else ~/.cups/client.conf)\n"
    "ESCDELAY                 milliseconds an Escape waits for the rest of a key\n"
    "                         (100 by default)\n"
    "\n"
    "Exit status: 0 when ended from its menus; 1 when it cannot start, when a PDF\n"
    "of a pdf: port could not be written, or when this help cannot be written; 2\n"
    "for a bad option; 129 or 143 when a hang-up or a termination ended it.\n"
    "The screens, the label files and every error number are described in\n"
    "tagwell(1): run 'man tagwell'.\n";
// The emulated printer's settings the help lists are those the ports pass to the helper.
static_assert(render_protocol::namesEverySettingVariable(kHelpSettings));

constexpr const char* kVersion =
    "tagwell " TAGWELL_VERSION "\n"
    "Copyright (C) 2026 The TAGWELL authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::string_view versionText() { return kVersion; }

host::OptionTable commandLineOptions() {
  // The first option that answers ends the line; the program takes no operand, and an option
  // after one is refused with it rather than answered.
  return host::OptionTable(
      kProgram,
      {
          {"help", 'h', host::OptionKind::Answer, "", "show this help and exit",
           host::Answer{[](const host::OptionTable& table) {
             return host::writeAnswer(table.command(), kHelpAbout + table.helpLines() + kHelpSettings);
           }}},
          {"version", 0, host::OptionKind::Answer, "", "show the version and licence and exit",
           host::Answer{[](const host::OptionTable& table) { return host::writeAnswer(table.command(), kVersion); }}},
      },
      {.column = 17, .valueJoin = ' '}, {console::quoted, console::escapedControls},
      host::OptionPlaces::BeforeOperands);
}

std::optional<int> answerCommandLine(int argc, char** argv) {
  const host::OptionTable table = commandLineOptions();
  const host::ParsedLine line = table.parse(argc, argv);
  if (line.answered) return line.answered;
  if (line.refused) return table.refuse(line.refused->problem);
  if (!line.operands.empty()) {
    return table.refuse("unexpected argument '" + console::escapedControls(line.operands.front()) + "'");
  }
  return std::nullopt;
}

}  // namespace app
