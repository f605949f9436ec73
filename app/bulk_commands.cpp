#include "app/bulk_commands.h"
#include "app/command_stop.h"

#include <getopt.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "bulk/file_layer.h"
#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_names.h"
#include "bulk/label_print_run.h"
#include "console/ports/port_settings.h"
#include "console/posix/posix_disk.h"
#include "console/quoted.h"
#include "console/printer.h"

namespace app {

namespace {

constexpr int kBadUsage = 2;
// A command that ran out of memory ends as one that could not start.
constexpr int kOutOfMemory = 2;

// At most 79 columns a line, as the program's own help.
constexpr const char* kImportUsage =
    "Usage: tagwell import [OPTION]... FILE.csv   (FILE - reads standard input)\n"
    "Write one label file (.TGW) per row of a CSV file into the current directory,\n"
    "as the program saves a label.\n"
    "\n"
    "The first row names the columns: name (the file name), line1 to line4, phone;\n"
    "or file, filename for name; addressee, fullname, recipient for line1; address,\n"
    "street for line2; city, town for line3; zip, zipcode, postcode, postalcode for\n"
    "line4; tel, telephone, phonenumber for phone. Other columns are not used.\n"
    "Without a name, a file is named after the letters and digits of line 1; a name\n"
    "already taken gets a number: SMITH, SMITH2, SMITH3 ...\n"
    "A row is refused, and why is said, when a field holds a character the PC\n"
    "character set lacks, a line break or the byte 26, or is over 255 bytes.\n"
    "\n"
    "      --columns LIST  the columns in order, separated by commas (- for one not\n"
    "                      used); the file then has no header row\n"
    "      --header        with --columns: the first row is a header, passed over\n"
    "      --replace       replace a label file that is there instead of numbering\n"
    "  -q, --quiet         no summary; only refused rows are reported\n"
    "  -v, --verbose       also name each label file written\n"
    "  -h, --help          show this help and exit\n"
    "\n"
    "Exit status: 0 every row imported, 1 some rows refused, 2 a bad option or an\n"
    "unreadable file.\n";

constexpr const char* kExportUsage =
    "Usage: tagwell export [FILE.TGW]...\n"
    "Write label files as CSV on standard output, in UTF-8: the header\n"
    "name,line1,line2,line3,line4,phone and one row per label file; every label\n"
    "file of the current directory, in listing order, when none is named.\n"
    "'tagwell import' of the output gives back the same label files.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "Exit status: 0 every file exported, 1 a file could not be read (it is left\n"
    "out), 2 a bad option.\n";

constexpr const char* kPrintUsage =
    "Usage: tagwell print [OPTION]... FILE.TGW...\n"
    "Print label files as the program's print run does, as one print job, to the\n"
    "printer port TAGWELL_LPT1 (or TAGWELL_LPT2, TAGWELL_LPT3) names; see\n"
    "'tagwell --help'.\n"
    "\n"
    "  -n, --copies N  copies of each label (1 by default)\n"
    "  -c, --code C    send a printer code first: 1 or enhanced, 2 or alternate,\n"
    "                  3 or elite, 4 or condensed, 5 or reset; codes given more\n"
    "                  than once are sent in their order\n"
    "  -p, --port P    LPT1 (the default), LPT2 or LPT3\n"
    "  -h, --help      show this help and exit\n"
    "\n"
    "Exit status: 0 everything printed, 1 a printer error (the labels sent are\n"
    "named), 2 a bad option or a label file that cannot be read (nothing is\n"
    "printed).\n";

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

// A refused command line, in one line on standard error, as the program refuses its own.
int refuse(const char* command, const std::string& problem) {
  std::fprintf(stderr, "tagwell %s: %s\nTry 'tagwell %s --help' for more information.\n", command, problem.c_str(),
               command);
  return kBadUsage;
}

// What getopt_long did not take: an option it does not know (`c` is '?') or one whose
// argument is missing (':').
int refuseOption(const char* command, int c, char** argv) {
  const std::string element = console::quoted(argv[optind - 1]);
  return refuse(command, c == ':' ? "option " + element + " needs an argument" : "unrecognized option " + element);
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
  for (int c; (c = getopt_long(argc, argv, ":qvh", options, nullptr)) != -1;) {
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
        return refuseOption("import", c, argv);
    }
  }
  if (optind + 1 != argc) return refuse("import", "name one CSV file, or - for standard input");
  if (import.header && !import.columns) return refuse("import", "--header goes with --columns");

  const std::string source = argv[optind];
  std::ifstream file;
  std::istream* in = &std::cin;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "tagwell import: %s cannot be read\n", console::quoted(source).c_str());
      return bulk::kNothingDone;
    }
    in = &file;
  }
  import.stopRequested = stopOnSignals();
  console::PosixDisk disk;
  bulk::FileLayer layer(disk);
  return bulk::importCsv(*in, source == "-" ? "standard input" : console::quoted(source), import, layer.files, disk, std::cout,
                         std::cerr);
}

int runExport(int argc, char** argv) {
  const option options[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
    if (c != 'h') return refuseOption("export", c, argv);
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
  for (int c; (c = getopt_long(argc, argv, ":n:c:p:h", options, nullptr)) != -1;) {
    switch (c) {
      case 'n': {
        const std::optional<std::size_t> copies = wholeNumber(optarg);
        if (!copies || *copies < 1 || *copies > kMostCopies) {
          return refuse("print", "--copies takes a whole number from 1 to 16777216, not " + console::quoted(optarg));
        }
        run.copies = *copies;
        break;
      }
      case 'c': {
        const std::optional<std::size_t> code = bulk::printerCodeNamed(optarg);
        if (!code) return refuse("print", "--code takes 1 to 5 or the word of a code, not " + console::quoted(optarg));
        run.codes.push_back(*code);
        break;
      }
      case 'p': {
        const std::string_view name = optarg;
        if (name != "LPT1" && name != "LPT2" && name != "LPT3") {
          return refuse("print", "--port takes LPT1, LPT2 or LPT3, not " + console::quoted(optarg));
        }
        port = static_cast<std::size_t>(name[3] - '1');
        run.port = name;
        break;
      }
      case 'h':
        std::fputs(kPrintUsage, stdout);
        return 0;
      default:
        return refuseOption("print", c, argv);
    }
  }
  if (optind == argc) return refuse("print", "name at least one label file");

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
    std::fprintf(stderr, "tagwell print: %s\n", console::escapedControls(error.what()).c_str());
    return 1;
  }
  console::Printer printer{std::move(ports.ports[port])};
  printer.setUp();
  commandStop.take();
  printer.setWaitWatch(&commandStop);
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
  // Memory that runs out (an input too large to hold) ends the command with a message. By
  // then the files it had open are given up as after any failure: what was written stays,
  // a label half written does not appear.
  const char* name = "import";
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
