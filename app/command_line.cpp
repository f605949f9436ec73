#include "app/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/quoted.h"
#include "protocol/helper_options.h"

namespace app {

namespace {

constexpr const char* kProgram = "tagwell";

// At most 79 columns a line, so that no terminal wraps it.
constexpr const char* kHelp =
    "Usage: tagwell [OPTION]\n"
    "  or:  tagwell import|export|print ...  (each with its own --help)\n"
    "Make, print and keep mailing labels on an 80 by 25 terminal: type a label,\n"
    "correct it, print copies, keep it as a .TGW file in the current directory, and\n"
    "send Epson print-style codes. Every answer ends with Enter; Ctrl-Z suspends.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and licence and exit\n"
    "\n"
    "Printer ports (read once at start): TAGWELL_LPT1, TAGWELL_LPT2, TAGWELL_LPT3\n"
    "  unset                  LPT1 prints to the file LPT1.PRN here; no LPT2, LPT3\n"
    "  none                   no such port\n"
    "  PATH                   a file (bytes are appended) or a device (/dev/usb/lp0)\n"
    "  socket://HOST[:PORT]   a network printer taking raw bytes (port 9100)\n"
    "  cups:QUEUE             raw jobs to a CUPS queue; cups: alone for the default\n"
    "  pdf:PATH               the labels drawn on label stock, kept in the PDF PATH\n"
    "  cups-pdf:QUEUE         the drawn labels as PDF jobs to any CUPS queue\n"
    "TAGWELL_STOCK, TAGWELL_STOCK_OFFSET, TAGWELL_STOCK_START, TAGWELL_PRINTER_MODEL\n"
    "TAGWELL_STOCK_FIT        stock, offset, first label, model and fitting of long\n"
    "                         lines of pdf: and cups-pdf: (see tagwell-render(1))\n"
    "TAGWELL_LPT_TIMEOUT      the printer time-out in seconds (10 by default)\n"
    "CUPS_SERVER              the CUPS server for cups: (else ~/.cups/client.conf)\n"
    "ESCDELAY                 milliseconds an Escape waits for the rest of a key\n"
    "                         (100 by default)\n"
    "\n"
    "Exit status: 0 when ended from its menus, 1 when it cannot start, 2 for a bad\n"
    "option.\n"
    "The screens, the label files and every error number are described in\n"
    "tagwell(1): run 'man tagwell'.\n";
// The emulated printer's settings the help lists are those the ports pass to the helper.
static_assert(render_protocol::namesEverySettingVariable(kHelp));

constexpr const char* kVersion =
    "tagwell " TAGWELL_VERSION "\n"
    "Copyright (C) 2026 The TAGWELL authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr const char* kTryHelp = "Try 'tagwell --help' for more information.\n";

// Writes `text` on standard output; a write that fails (a full disk, a closed pipe) is an
// error the caller must hear of, not a silent success.
int answer(const char* text) {
  errno = 0;
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(error));
  return 1;
}

int refuse(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, problem.c_str(), kTryHelp);
  return 2;
}

// The one-line reason for an element getopt_long did not take. Outside text goes out with
// its control bytes written out.
std::string reasonFor(const char* element, int option) {
  const std::string shown = console::escapedControls(element);
  if (shown.rfind("--", 0) == 0) {
    const std::size_t equals = shown.find('=');
    if (option != 0 && equals != std::string::npos) {
      return "option '" + shown.substr(0, equals) + "' doesn't allow an argument";
    }
    return "unrecognized option '" + shown + "'";
  }
  return "invalid option -- '" + console::escapedControls(std::string(1, static_cast<char>(option))) + "'";
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char** argv) {
  enum : int { kHelpOption = 1000, kVersionOption };
  static const option kOptions[] = {
      {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersionOption},
      {nullptr, 0, nullptr, 0},
  };
  // The messages are the program's own: getopt's would show the argument raw.
  opterr = 0;
  optind = 1;
  for (;;) {
    const int found = getopt_long(argc, argv, "+", kOptions, nullptr);
    if (found == -1) break;
    if (found == kHelpOption) return answer(kHelp);
    if (found == kVersionOption) return answer(kVersion);
    return refuse(reasonFor(argv[optind - 1], optopt));
  }
  if (optind < argc) return refuse("unexpected argument '" + console::escapedControls(argv[optind]) + "'");
  return std::nullopt;
}

}  // namespace app
