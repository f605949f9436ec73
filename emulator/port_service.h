#pragma once
// tagwell-render as the helper of a printer port (see protocol/frames.h): it reads the
// port's frames from one descriptor and answers on another, keeping the emulated printer's
// state for the whole run of the program.

#include <functional>
#include <optional>
#include <string>

#include "emulator/emulated_printer.h"
#include "emulator/renderer.h"
#include "emulator/zpl_writer.h"

namespace emulator {

enum class ServeMode {
  kFile,  // keeps a PDF file of everything printed, rewritten at each job end
  kJobs,  // hands finished pages back as PDF documents to print
  kZpl,   // hands finished pages back as ZPL, a format a label, to send to a Zebra printer
};

// The stock of one label a page for a queue's medium of that size (inches), as
// stockOfPageSize finds it; nothing when there is none.
using StockForMedium = std::function<std::optional<Stock>(double width, double height)>;

// Answers the port until it finishes or goes; the process's exit status: 0, or 1 when the
// port's frames could not be read or answered. The printer's finished pages go to the service;
// `zpl` is the printhead's resolution of kZpl. The port may give the printer's margins before a
// job, and before the first byte ask for the stock of its queue's medium, which `stockFor` finds
// (none without it).
int servePort(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, const std::string& outputPath,
              int in, int out, const RenderOptions& options = {}, ZplResolution zpl = kDefaultZplResolution,
              const StockForMedium& stockFor = {});

}  // namespace emulator
