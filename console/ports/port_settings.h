#pragma once
// The printer ports of the machine, as set by the environment at start: TAGWELL_LPT1,
// TAGWELL_LPT2 and TAGWELL_LPT3 each name a file, a character device, a network printer
// (socket://HOST[:PORT]), a CUPS queue (cups:QUEUE, or cups: for the default destination),
// the emulated printer (pdf:PATH, or cups-pdf:QUEUE and cups-pdf: for PDF jobs through CUPS,
// or zpl:DEST for a Zebra printer at DEST, a file, a device or socket://HOST[:PORT]) or "none";
// TAGWELL_LPT_TIMEOUT gives the time-out in seconds. The emulated printer's stock, offset,
// start label and model are TAGWELL_STOCK, TAGWELL_STOCK_OFFSET, TAGWELL_STOCK_START and
// TAGWELL_PRINTER_MODEL, a Zebra printer's dots TAGWELL_ZPL_DPI; TAGWELL_RENDER names its
// drawing helper.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/ports/cups_library.h"
#include "console/printer_port.h"
#include "console/wait_watch.h"
#include "system/settings.h"

namespace console {

struct PrinterSetup {
  // LPT1, LPT2, LPT3; an empty entry is a port the machine does not have.
  std::array<std::unique_ptr<PrinterPort>, 3> ports;
  // The file of the current folder LPT1 prints into when TAGWELL_LPT1 is not set; empty
  // when it is set.
  std::string lpt1DefaultFile;
};

inline constexpr std::chrono::milliseconds kDefaultPrinterTimeout{10'000};

// Finds libcups for a cups: setting; the program's own loads it at the first such setting.
using CupsLoader = std::function<const CupsLibrary*(std::string& error)>;

// Reads the settings once. A setting that cannot work (an unknown scheme, a directory, an
// empty value, a file that cannot be written or made, a malformed queue name, a queue with
// no libcups to reach it) throws std::runtime_error with a one-line message naming the
// variable; nothing is connected and no byte is sent. A device that cannot be opened is a
// port that is not present. The drawing helper of a pdf: or cups-pdf: port is started here
// and its word awaited, watching `startWatch` meanwhile (see RenderHelper).
PrinterSetup openPrinterPorts(const host::Environment& environment, const CupsLoader& loadCups = cupsLibrary,
                              WaitWatch* startWatch = nullptr);

}  // namespace console
