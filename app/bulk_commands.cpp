#include "app/bulk_commands.h"

#include <getopt.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bulk/file_layer.h"
#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_names.h"
#include "bulk/label_print_run.h"
#include "console/ports/port_settings.h"
#include "console/posix/posix_disk.h"
#include "console/printer.h"

namespace app {

namespace {

constexpr int kBadUsage = 2;

constexpr const char* kImportUsage =
    "Usage: tagwell import [OPTIONS] FILE.csv   (FILE - reads standard input)\n"
    "\n"
    "Writes one label file (.TGW) per row of a CSV file into the current directory, as the\n"
    "program saves a label. The first row names the columns: name (the file name), line1,\n"
    "line2, line3, line4 and phone; also file or filename for name; addressee, fullname or\n"
    "recipient for line1; address or street for line2; city or town for line3; zip, zipcode,\n"
    "postcode or postalcode for line4; tel, telephone or phonenumber for phone. Other columns\n"
    "are not used. Without a name, the file is named after the letters and digits of line 1.\n"
    "A name already taken gets a number: SMITH, SMITH2, SMITH3 ...\n"
    "\n"
    "A row is refused, and said why, when a field holds a character the PC character set\n"
    "lacks, a line break or the byte 26, or is longer than 255 bytes.\n"
    "\n"
    "Options:\n"
    "  --columns LIST  the columns in order, separated by commas (- for one not used); the\n"
    "                  file then has no header row\n"
    "  --header        with --columns: the first row is a header, passed over\n"
    "  --replace       replace a label file that is already there instead of numbering\n"
    "  -q, --quiet     no summary; only refused rows are reported\n"
    "  -v, --verbose   also name each label file written\n"
    "  -h, --help      this help\n"
    "\n"
    "Exit status: 0 every row imported, 1 some rows refused, 2 a bad option or an unreadable\n"
    "file.\n";

constexpr const char* kExportUsage =
    "Usage: tagwell export [FILE.TGW ...]\n"
    "\n"
    "Writes label files as CSV on standard output, in UTF-8: the header\n"
    "name,line1,line2,line3,line4,phone and one row per label file; every label file of the\n"
    "current directory, in listing order, when none is named. `tagwell import` of the output\n"
    "gives back the same label files.\n"
    "\n"
    "Options:\n"
    "  -h, --help  this help\n"
    "\n"
    "Exit status: 0 every file exported, 1 a file could not be read (it is left out), 2 a bad\n"
    "option.\n";

constexpr const char* kPrintUsage =
    "Usage: tagwell print [--copies N] [--code C]... [--port LPT1|LPT2|LPT3] FILE.TGW ...\n"
    "\n"
    "Prints label files as the program's print run does, one print job in all, to the printer\n"
    "port that TAGWELL_LPT1 (or TAGWELL_LPT2, TAGWELL_LPT3) names; see tagwell --help.\n"
    "\n"
    "Options:\n"
    "  -n, --copies N  copies of each label (1 by default)\n"
    "  -c, --code C    send a printer code first: 1 or enhanced, 2 or alternate, 3 or elite,\n"
    "                  4 or condensed, 5 or reset; may be given more than once, sent in order\n"
    "  -p, --port P    LPT1 (the default), LPT2 or LPT3\n"
    "  -h, --help      this help\n"
    "\n"
    "Exit status: 0 everything printed, 1 a printer error (the labels sent are named),\n"
    "2 a bad option or a label file that cannot be read (nothing is printed).\n";

// A hang-up, an interrupt or a termination asks a command to stop between two labels, so
// that no label file is left half written and the summary still tells what was done. The
// signals are taken over at the first label: until then (while the input is read) they end
// the command as they would any program, before anything was written.
std::atomic<int> stopSignal{0};

void onStop(int signo) { stopSignal.store(signo); }

std::function<int()> stopOnSignals() {
  return [taken = false]() mutable {
    if (!taken) {
      taken = true;
      struct sigaction action {};
      action.sa_handler = onStop;
      sigemptyset(&action.sa_mask);
      for (int signo : {SIGHUP, SIGINT, SIGTERM}) sigaction(signo, &action, nullptr);
    }
    return stopSignal.load();
  };
}

int usageError(const char* command, const char* usage, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "tagwell %s: %s\n", command, message.c_str());
  std::fputs(usage, stderr);
  return kBadUsage;
}

// The largest count of copies: the interactive program's single-precision count stops
// growing there.
constexpr std::size_t kMostCopies = 16'777'216;

std::optional<std::size_t> wholeNumber(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int runImport(int argc, char** argv) {
  enum { kColumns = 1000, kHeader, kReplace };
  const option options[] = {
      {"columns", required_argument, nullptr, kColumns}, {"header", no_argument, nullptr, kHeader},
      {"replace", no_argument, nullptr, kReplace},       {"quiet", no_argument, nullptr, 'q'},
      {"verbose", no_argument, nullptr, 'v'},            {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  bulk::ImportOptions import;
  for (int c; (c = getopt_long(argc, argv, "qvh", options, nullptr)) != -1;) {
    switch (c) {
      case kColumns:
        import.columns = optarg;
        break;
      case kHeader:
        import.header = true;
        break;
      case kReplace:
        import.replace = true;
        break;
      case 'q':
        import.verbosity = bulk::Verbosity::Quiet;
        break;
      case 'v':
        import.verbosity = bulk::Verbosity::Verbose;
        break;
      case 'h':
        std::fputs(kImportUsage, stdout);
        return 0;
      default:
        return usageError("import", kImportUsage, "");
    }
  }
  if (optind + 1 != argc) return usageError("import", kImportUsage, "name one CSV file, or - for standard input");
  if (import.header && !import.columns) return usageError("import", kImportUsage, "--header goes with --columns");

  const std::string source = argv[optind];
  std::ifstream file;
  std::istream* in = &std::cin;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "tagwell import: %s cannot be read\n", bulk::shown(source).c_str());
      return bulk::kNothingDone;
    }
    in = &file;
  }
  import.stopRequested = stopOnSignals();
  console::PosixDisk disk;
  // New label files are written in place; a file that is replaced is still saved safely.
  disk.setNewFiles(console::PosixDisk::NewFiles::InPlace);
  bulk::FileLayer layer(disk);
  return bulk::importCsv(*in, source == "-" ? "standard input" : bulk::shown(source), import, layer.files, disk, std::cout,
                         std::cerr);
}

int runExport(int argc, char** argv) {
  const option options[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "h", options, nullptr)) != -1;) {
    if (c != 'h') return usageError("export", kExportUsage, "");
    std::fputs(kExportUsage, stdout);
    return 0;
  }
  console::PosixDisk disk;
  bulk::FileLayer layer(disk);
  return bulk::exportLabels(std::vector<std::string>(argv + optind, argv + argc), layer.files, layer.directory,
                            std::cout, std::cerr);
}

int runPrint(int argc, char** argv) {
  const option options[] = {
      {"copies", required_argument, nullptr, 'n'}, {"code", required_argument, nullptr, 'c'},
      {"port", required_argument, nullptr, 'p'},   {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  bulk::PrintRun run;
  std::size_t port = 0;
  for (int c; (c = getopt_long(argc, argv, "n:c:p:h", options, nullptr)) != -1;) {
    switch (c) {
      case 'n': {
        const std::optional<std::size_t> copies = wholeNumber(optarg);
        if (!copies || *copies < 1 || *copies > kMostCopies) {
          return usageError("print", kPrintUsage, "--copies takes a whole number from 1 to 16777216");
        }
        run.copies = *copies;
        break;
      }
      case 'c': {
        const std::optional<std::size_t> code = bulk::printerCodeNamed(optarg);
        if (!code) return usageError("print", kPrintUsage, "--code takes 1 to 5 or the word of a code");
        run.codes.push_back(*code);
        break;
      }
      case 'p': {
        const std::string_view name = optarg;
        if (name != "LPT1" && name != "LPT2" && name != "LPT3") {
          return usageError("print", kPrintUsage, "--port takes LPT1, LPT2 or LPT3");
        }
        port = static_cast<std::size_t>(name[3] - '1');
        run.port = name;
        break;
      }
      case 'h':
        std::fputs(kPrintUsage, stdout);
        return 0;
      default:
        return usageError("print", kPrintUsage, "");
    }
  }
  if (optind == argc) return usageError("print", kPrintUsage, "name at least one label file");

  console::PosixDisk disk;
  bulk::FileLayer layer(disk);
  const std::optional<std::vector<bulk::PrintLabel>> labels =
      bulk::readLabelsToPrint(std::vector<std::string>(argv + optind, argv + argc), layer.files, std::cerr);
  if (!labels) {
    std::fputs("tagwell print: nothing was printed\n", stderr);
    return kBadUsage;
  }
  console::PrinterSetup ports;
  try {
    ports = console::openPrinterPorts(console::processEnvironment());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagwell print: %s\n", error.what());
    return 1;
  }
  console::Printer printer{std::move(ports.ports[port])};
  printer.setUp();
  run.stopRequested = stopOnSignals();
  return bulk::printLabels(*labels, run, printer, std::cerr);
}

}  // namespace

std::optional<BulkCommand> bulkCommandNamed(std::string_view argument) {
  if (argument == "import") return BulkCommand::Import;
  if (argument == "export") return BulkCommand::Export;
  if (argument == "print") return BulkCommand::Print;
  return std::nullopt;
}

int runBulkCommand(BulkCommand command, int argc, char** argv) {
  switch (command) {
    case BulkCommand::Import:
      return runImport(argc, argv);
    case BulkCommand::Export:
      return runExport(argc, argv);
    case BulkCommand::Print:
      return runPrint(argc, argv);
  }
  return kBadUsage;
}

}  // namespace app
