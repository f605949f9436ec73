#pragma once
// tagwell-render as the helper of a printer port (see protocol/frames.h): it reads the
// port's frames from one descriptor and answers on another, keeping the emulated printer's
// state for the whole run of the program.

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

// Answers the port until it finishes or goes; the process's exit status: 0, or 1 when the
// port's frames could not be read or answered. The printer's finished pages go to the service;
// `zpl` is the printhead's resolution of kZpl.
int servePort(ServeMode mode, EmulatedPrinter& printer, const Renderer& renderer, const std::string& outputPath,
              int in, int out, const RenderOptions& options = {}, ZplResolution zpl = kDefaultZplResolution);

}  // namespace emulator
