#include "app/bulk_commands.h"
#include "app/bulk_command_lines.h"
#include "app/command_stop.h"
#include "app/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <istream>
#include <new>
#include <string>
#include <vector>

#include "bulk/input_kind.h"
#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_names.h"
#include "bulk/label_print_run.h"
#include "bulk/ldif_import.h"
#include "bulk/print_list.h"
#include "bulk/progress_line.h"
#include "bulk/sheet_import.h"
#include "bulk/text/input_file.h"
#include "bulk/vcard_import.h"
#include "console/ports/port_settings.h"
#include "console/posix/posix_disk.h"
#include "console/quoted.h"
#include "console/printer.h"
#include "system/settings.h"

namespace app {

namespace {

constexpr int kBadUsage = 2;
// A command that ran out of memory ends as one that could not start.
constexpr int kOutOfMemory = 2;

// A hang-up, an interrupt or a termination asks a command to stop between two labels, so
// that no label file is left half written and the summary still tells what was done. The
// signals are taken over at the first label: until then (while the input is read) they end
// the command as they would any program, before anything was written.
// The watch goes on through a wait on a printer: a request to end ends the wait at once.
CommandStop commandStop;

std::function<int()> stopOnSignals() {
  return [] {
    commandStop.take();
    return commandStop.signal();
  };
}

// A standard input that was closed when the command started: it is read as the failure it is,
// not as whichever file the command opened first (which would take its number).
bool standardInputClosed = false;

// Keeps descriptor 0 taken, by the empty end of a pipe, where standard input was closed.
void holdClosedStandardInput() {
  standardInputClosed = ::fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF;
  if (!standardInputClosed) return;
  int ends[2];
  if (::pipe(ends) != 0) return;
  ::close(ends[1]);
  if (ends[0] != STDIN_FILENO) ::close(ends[0]);
}

// Standard input for a command's reading.
void readStandardInput(bulk::InputFile& input) {
  if (standardInputClosed) {
    input.failWith(EBADF);
  } else {
    input.useStandardInput();
  }
}

// Progress goes to standard error only when a person sees it there.
bool showsProgress(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

// The file an import reads, or standard input.
struct ImportInput {
  explicit ImportInput(const std::string& name)
      : source(name), file(name == "-" ? std::string("standard input") : console::quoted(name)), in(&file) {}

  std::string source;
  bulk::InputFile file;
  std::istream in;

  // 0, or the errno of the failure to open the file.
  int open() {
    if (source == "-") {
      readStandardInput(file);
      return 0;
    }
    return file.open(source);
  }
  // As messages name it.
  const std::string& shown() const { return file.shown(); }
};

// Runs the import of the contacts `input` holds, with the progress line on a terminal: the
// rows done so far, and of a file, how much of it.
int importFrom(ImportInput& input, bulk::LookedAhead& contacts, bulk::InputKind kind, bulk::ImportOptions& import) {
  const bool vcards = kind == bulk::InputKind::VCard;
  // A workbook is read by its own reader: how far into the file it is cannot be told.
  const bool workbook = bulk::isWorkbook(kind);
  const bool progressShown = showsProgress(import.verbosity == bulk::Verbosity::Quiet);
  bulk::ProgressLine progress(standardStreams().err, progressShown);
  // The rows of a regular file are read ahead of the writing on a thread of their own, unless
  // the progress line asks where in the file the reading is.
  import.readAhead = input.file.regular() && !progressShown;
  bulk::ProgressLine::Output out(progress, standardStreams().out);
  import.stopRequested = [&, started = std::size_t{0}, stop = stopOnSignals()]() mutable {
    const std::size_t done = started++;
    progress.update([&] {
      std::string text = "tagwell import: " + std::to_string(done) +
                         (vcards ? " cards" : kind == bulk::InputKind::Ldif ? " records" : " rows") + " read";
      if (input.file.size() > 0 && !workbook) {
        const double at = static_cast<double>(input.file.position());
        text += " (" + std::to_string(static_cast<int>(100.0 * at / input.file.size())) + "%)";
      }
      return text;
    });
    return stop();
  };
  // The labels' files are all new names, one after the other: their unnamed files are made
  // ahead.
  console::PosixDisk disk(".", console::PosixDisk::Temporaries::UnnamedWherePossible,
                          console::PosixDisk::NewFiles::MadeAhead);
  if (vcards) return bulk::importVCards(contacts.stream(), input.shown(), import, disk, out, progress.messages());
  if (kind == bulk::InputKind::Ldif) {
    return bulk::importLdif(contacts.stream(), input.shown(), import, disk, out, progress.messages());
  }
  if (workbook) {
    const std::string path = input.source != "-" && input.file.regular() ? input.source : std::string();
    return bulk::importWorkbook(contacts.stream(), kind, path, input.shown(), import, disk, out, progress.messages());
  }
  return bulk::importCsv(contacts.stream(), input.shown(), import, disk, out, progress.messages());
}

// The options that do not go with the kind of file found: what the refusal says, if any.
std::optional<std::string> refusedForKind(const bulk::KindOfInput& kind, const bulk::ImportOptions& options,
                                          const std::string& shown) {
  const bool workbook = bulk::isWorkbook(kind.kind);
  if (kind.kind == bulk::InputKind::VCard && (options.columns || options.delimiter)) {
    return "--columns, --header and --delimiter are for CSV files; " + shown + " holds vCards";
  }
  if (kind.kind == bulk::InputKind::Ldif && (options.columns || options.delimiter || options.encoding)) {
    return "--columns, --header, --delimiter and --encoding are for CSV files; " + shown +
           " holds LDIF records, which are UTF-8";
  }
  if (workbook && (options.delimiter || options.encoding)) {
    return "--delimiter and --encoding are for CSV files; " + shown + " is " + std::string(kind.what);
  }
  if (!workbook && options.sheet && kind.kind != bulk::InputKind::NotAddresses) {
    return "--sheet is for workbooks (.xlsx, .ods, .xls); " + shown + " holds " + std::string(kind.what);
  }
  return std::nullopt;
}

int runImport(int argc, char** argv) {
  std::variant<ImportRequest, int> parsed = importRequest(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  ImportRequest& request = std::get<ImportRequest>(parsed);

  ImportInput input(request.source);
  if (const int err = input.open()) {
    std::fprintf(stderr, "tagwell import: %s\n", bulk::ReadError(input.shown(), err).what());
    return bulk::kNothingDone;
  }
  // The kind of the file by its first bytes whatever its name (a phone's export piped in, a
  // file saved without its extension), else by its name.
  std::optional<bulk::LookedAhead> contacts;
  try {
    contacts.emplace(input.in);
  } catch (const bulk::ReadError& error) {
    std::fprintf(stderr, "tagwell import: %s; nothing was imported\n", error.what());
    return bulk::kNothingDone;
  }
  const bulk::KindOfInput kind = bulk::kindOfInput(input.source, contacts->start());
  if (const std::optional<std::string> refusal = refusedForKind(kind, request.options, input.shown())) {
    return host::refuse("tagwell import", *refusal);
  }
  if (kind.kind == bulk::InputKind::NotAddresses) {
    std::fprintf(stderr, "tagwell import: %s is %s, not an address list; nothing was imported\n",
                 input.shown().c_str(), std::string(kind.what).c_str());
    return bulk::kNothingDone;
  }
  return importFrom(input, *contacts, kind.kind, request.options);
}

int runExport(int argc, char** argv) {
  std::variant<ExportRequest, int> parsed = exportRequest(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  ExportRequest& request = std::get<ExportRequest>(parsed);
  request.options.escapeControls = ::isatty(STDOUT_FILENO) == 1;
  console::PosixDisk disk;
  return bulk::exportLabels(request.names, request.options, disk, standardStreams().out,
                            standardStreams().err);
}

// A signal that stops the print before its first byte: nothing was printed.
int stoppedBeforePrinting(int signal, const char* during) {
  std::fprintf(stderr, "tagwell print: stopped by a signal while %s; nothing was printed\n", during);
  return 128 + signal;
}

// The labels to print, read whole before anything is printed: every label file here, or those
// named (with the lists of names read); or the exit status when there are none to print.
std::variant<std::vector<bulk::PrintLabel>, int> labelsToPrint(const PrintRequest& request, console::Disk& disk) {
  std::vector<std::string> names;
  if (request.all) {
    std::optional<std::vector<std::string>> found = bulk::allLabelNames(disk, standardStreams().err);
    if (!found) return 1;
    names = std::move(*found);
  } else {
    bulk::InputFile in("standard input");
    readStandardInput(in);
    in.stopWhen([] { return commandStop.signal() != 0; });
    std::optional<std::vector<std::string>> read = bulk::namesWithListsRead(request.names, in, standardStreams().err);
    // A signal cuts the reading of a list short; what was read is not printed.
    if (const int signal = commandStop.signal()) return stoppedBeforePrinting(signal, "reading the names");
    if (!read) {
      std::fputs("tagwell print: nothing was printed\n", stderr);
      return kBadUsage;
    }
    names = std::move(*read);
  }
  if (names.empty()) {
    std::fputs(request.all ? "tagwell print: there is no label file here\n"
                           : "tagwell print: no label file was named\n",
               stderr);
    return kBadUsage;
  }
  std::optional<std::vector<bulk::PrintLabel>> labels =
      bulk::readLabelsToPrint(names, disk, standardStreams().err);
  if (!labels) {
    std::fputs("tagwell print: nothing was printed\n", stderr);
    return kBadUsage;
  }
  return std::move(*labels);
}

// Prints the labels on the port the request names, with the progress line on a terminal; a
// user who set no printer may not know where the labels went: the file is named.
int printOn(console::PrinterSetup& ports, const std::vector<bulk::PrintLabel>& labels, PrintRequest& request) {
  console::Printer printer{std::move(ports.ports[request.port])};
  printer.setUp();
  printer.setWaitWatch(&commandStop);
  bulk::ProgressLine progress(standardStreams().err, showsProgress(request.quiet));
  const std::size_t total = labels.size() * request.run.copies;
  request.run.stopRequested = [&progress, total, done = std::size_t{0}, stop = stopOnSignals()]() mutable {
    ++done;
    progress.update([&] { return "tagwell print: label " + std::to_string(done) + " of " + std::to_string(total); });
    return stop();
  };
  const int status = bulk::printLabels(labels, request.run, printer, progress.messages());
  if (status == 0 && request.port == 0 && !ports.lpt1DefaultFile.empty() && !request.quiet) {
    progress.messages() << "tagwell print: printed " << total << (total == 1 ? " label" : " labels") << " to "
                        << ports.lpt1DefaultFile << std::endl;
  }
  return status;
}

int runPrint(int argc, char** argv) {
  // A print may wait long before its first label (a list of names typed at a terminal, a
  // drawing helper that does not answer): the signals are watched from the start, so that
  // SIGINT, SIGTERM and SIGHUP end it at once with 128 and their number, even where the
  // command was started with SIGINT ignored (in the background of a script).
  commandStop.take();
  std::variant<PrintRequest, int> parsed = printRequest(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  PrintRequest& request = std::get<PrintRequest>(parsed);

  console::PosixDisk disk;
  const std::variant<std::vector<bulk::PrintLabel>, int> labels = labelsToPrint(request, disk);
  if (const int* status = std::get_if<int>(&labels)) return *status;

  console::PrinterSetup ports;
  try {
    ports = console::openPrinterPorts(host::processEnvironment(), console::cupsLibrary, &commandStop);
  } catch (const bulk::StopRequested& stop) {
    return stoppedBeforePrinting(stop.signal, "starting the printer");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagwell print: %s\n", console::escapedControls(error.what()).c_str());
    return 1;
  }
  return printOn(ports, std::get<std::vector<bulk::PrintLabel>>(labels), request);
}

}  // namespace

// The comparison is exact: "Import", "--import" and the empty string all give nothing.
std::optional<BulkCommand> bulkCommandNamed(std::string_view argument) {
  if (argument == "import") return BulkCommand::Import;
  if (argument == "export") return BulkCommand::Export;
  if (argument == "print") return BulkCommand::Print;
  return std::nullopt;
}

int runBulkCommand(BulkCommand command, int argc, char** argv) {
  // Memory that runs out (an input too large to hold) ends the command with a message. By
  // then the files it had open are given up as after any failure: what was written stays,
  // a label half written does not appear.
  const char* name = "import";
  holdClosedStandardInput();
  // A file that reaches the file-size limit (ulimit -f) fails its write, which is reported as
  // any failed save or print, instead of the signal killing the command.
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    switch (command) {
      case BulkCommand::Import:
        return runImport(argc, argv);
      case BulkCommand::Export:
        name = "export";
        return runExport(argc, argv);
      case BulkCommand::Print:
        name = "print";
        return runPrint(argc, argv);
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tagwell %s: out of memory; the command stops here\n", name);
    return kOutOfMemory;
  }
  return kBadUsage;
}

}  // namespace app
