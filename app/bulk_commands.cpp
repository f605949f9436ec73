#include "app/bulk_commands.h"
#include "app/command_stop.h"
#include "app/standard_streams.h"

#include <getopt.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <string>
#include <vector>

#include "bulk/address/countries.h"
#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_names.h"
#include "bulk/label_print_run.h"
#include "bulk/print_list.h"
#include "bulk/progress_line.h"
#include "bulk/vcard_import.h"
#include "bulk/vcard/vcard_reader.h"
#include "console/ports/port_settings.h"
#include "console/posix/posix_disk.h"
#include "console/quoted.h"
#include "console/printer.h"
#include "label/label_fields.h"
#include "system/settings.h"

namespace app {

namespace {

constexpr int kBadUsage = 2;
// A command that ran out of memory ends as one that could not start.
constexpr int kOutOfMemory = 2;

// At most 79 columns a line, as the program's own help.
constexpr const char* kImportUsage =
    "Usage: tagwell import [OPTION]... FILE   (FILE - reads standard input)\n"
    "Write one label file (.TGW) per contact of an address list into the current\n"
    "directory, as the program saves a label: a CSV export of Google Contacts,\n"
    "Outlook or Thunderbird, a spreadsheet saved as CSV or Unicode text, a file\n"
    "written by 'tagwell export', or vCards (a .vcf file, or any file starting\n"
    "BEGIN:VCARD: versions 2.1, 3.0 and 4.0, as phones and address books export\n"
    "them; a template names their values FN, GIVEN, FAMILY, ORG, STREET,\n"
    "LOCALITY, REGION, POSTCODE, COUNTRY, TEL ...; rows are then the cards).\n"
    "\n"
    "The header row names the columns, as address books and spreadsheets name them\n"
    "(First Name, Last Name, Street, City, State, Zip, Country, Phone; Name,\n"
    "Straße, PLZ, Ort; Nom, Adresse, Code postal, Ville ...), or as the label's\n"
    "own: %s.\n"
    "Line 1 is the addressee, then the street lines, the locality in the order of\n"
    "the country (City ST 12345, 12345 City ...) and the country in capitals unless\n"
    "it is the home country; the phone is the primary, mobile, home or work number.\n"
    "A file is named after the addressee's letters and digits in capitals (eight at\n"
    "most); a name already taken gets a number: SMITH, SMITH2, SMITH3 ...\n"
    "A row is refused, and why is said, when a field holds a character the PC\n"
    "character set lacks or a control character, or a line is over %zu bytes.\n"
    "\n"
    "      --dry-run          write nothing; show which columns feed the label and\n"
    "                         each file with its lines\n"
    "      --address WHICH    home (the default) or work, where a contact has both\n"
    "      --home-country CC  the country not written on labels (ISO code such as\n"
    "                         US or DE; none for no home country); by default the\n"
    "                         country of the locale (LC_ADDRESS)\n"
    "      --line1 TEMPLATE   line 1 from the columns in braces, as a mail merge:\n"
    "                         --line3 '{Home City} {Home State}  {Home ZipCode}';\n"
    "                         --line2, --line3, --line4 and --phone alike\n"
    "      --transliterate    write a character the PC character set lacks as its\n"
    "                         closest form (Ł as L, € as EUR) instead of refusing\n"
    "      --encoding NAME    the file's encoding, any name iconv knows (such as\n"
    "                         WINDOWS-1252 or ISO-8859-1); by default UTF-8, UTF-16\n"
    "                         by its byte-order mark, else Windows-1252\n"
    "      --delimiter C      the field separator: , or ; or tab (by default found\n"
    "                         from the header row)\n"
    "      --columns LIST     the columns in order, separated by commas (- for one\n"
    "                         not used); the file then has no header row\n"
    "      --header           with --columns: the first row is a header, passed over\n"
    "      --replace          replace a label file that is there, not numbering\n"
    "  -q, --quiet            no summary and no progress line; only refused rows\n"
    "                         are reported\n"
    "  -v, --verbose          also name each label file written\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "Exit status: 0 every row imported, 1 some rows refused, 2 a bad option or an\n"
    "unreadable file.\n";

constexpr const char* kExportUsage =
    "Usage: tagwell export [OPTION]... [FILE.TGW]...\n"
    "Write label files as CSV on standard output, in UTF-8: the header\n"
    "%s\n"
    "and one row per label file; every label file of the current directory, in\n"
    "listing order, when none is named.\n"
    "'tagwell import' of the output gives back the same label files.\n"
    "A field starting with =, +, -, @, TAB or CR is written with a ' before it, so\n"
    "that a spreadsheet shows it as text (import takes the ' away again). On a\n"
    "terminal, control bytes are shown as \\x1b and the like.\n"
    "\n"
    "      --raw   write the fields as they are, without the '\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "Exit status: 0 every file exported, 1 a file could not be read (it is left\n"
    "out), 2 a bad option.\n";

// The label's columns for the help texts, from the one table of its fields.
std::string labelColumnList(const char* separator) {
  std::string list = std::string(label::kFileColumn);
  for (const label::LabelField& field : label::kLabelFields) list += separator + std::string(field.name);
  return list;
}

void printUsage(const char* usage) { std::printf(usage, labelColumnList(", ").c_str(), label::kLongestField); }

constexpr const char* kPrintUsage =
    "Usage: tagwell print [OPTION]... FILE.TGW...   (FILE - reads the names from\n"
    "                                               standard input, one a line)\n"
    "  or:  tagwell print [OPTION]... --all\n"
    "Print label files as the program's print run does, as one print job, to the\n"
    "printer port TAGWELL_LPT1 (or TAGWELL_LPT2, TAGWELL_LPT3) names; see\n"
    "'tagwell --help'.\n"
    "\n"
    "  -a, --all       every label file here, in the order the main screen lists\n"
    "                  them\n"
    "  -n, --copies N  copies of each label (1 by default)\n"
    "  -c, --code C    send a printer code first: 1 or enhanced, 2 or alternate,\n"
    "                  3 or elite, 4 or condensed, 5 or reset; codes given more\n"
    "                  than once are sent in their order\n"
    "  -p, --port P    LPT1 (the default), LPT2 or LPT3\n"
    "  -q, --quiet     no progress line on a terminal, and no line naming the file\n"
    "                  LPT1 prints to by default (printed 3 labels to LPT1.PRN)\n"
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
// argument is missing (':'). `before` is optind as it was before the call, to find the
// element the option stood in: a long option, or a short one that ended its element, has
// moved optind past it, but a short one refused inside a cluster ("-dash.csv" at its d) has
// not.
int refuseOption(const char* command, int c, char** argv, int before, const option* options) {
  const std::string element = argv[optind - 1];
  const bool longOption = element.rfind("--", 0) == 0;
  const bool endedElement = optind - 1 >= before && !longOption && element.size() > 1 && element[0] == '-' &&
                            optopt != 0 && element.back() == static_cast<char>(optopt);
  if (longOption) {
    const std::string name = element.substr(0, element.find('='));
    if (c == ':') return refuse(command, "option " + console::quoted(name) + " needs an argument");
    if (optopt != 0) return refuse(command, "option " + console::quoted(name) + " takes no argument");
    std::vector<std::string> matches;
    for (const option* o = options; o->name; ++o) {
      if (std::string_view(o->name).substr(0, name.size() - 2) == std::string_view(name).substr(2)) {
        matches.push_back(std::string("--") + o->name);
      }
    }
    if (matches.size() > 1) {
      std::string all;
      for (const std::string& match : matches) all += (all.empty() ? "" : ", ") + match;
      return refuse(command, "option " + console::quoted(name) + " is ambiguous: " + all);
    }
    return refuse(command, "unrecognized option " + console::quoted(name));
  }
  const std::string letter = "-" + std::string(1, static_cast<char>(optopt));
  if (c == ':') return refuse(command, "option " + console::quoted(letter) + " needs an argument");
  const std::string cluster = endedElement || argv[optind] == nullptr ? element : std::string(argv[optind]);
  if (cluster == letter) return refuse(command, "unrecognized option " + console::quoted(letter));
  return refuse(command, "unrecognized option " + console::quoted(letter) + " in " + console::quoted(cluster) +
                             " (write ./" + cluster + " for a file of that name)");
}

// Progress goes to standard error only when a person sees it there.
bool showsProgress(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

// The largest count of copies: the interactive program's single-precision count stops
// growing there.
constexpr std::size_t kMostCopies = 16'777'216;

std::optional<std::size_t> wholeNumber(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The delimiter --delimiter names: the character itself, or its name.
std::optional<char> delimiterNamed(std::string_view text) {
  if (text == "tab" || text == "\\t" || text == "\t") return '\t';
  if (text == "comma") return ',';
  if (text == "semicolon") return ';';
  if (text.size() == 1 && text[0] != '"' && text[0] != '\r' && text[0] != '\n' && text[0] != '\0') return text[0];
  return std::nullopt;
}

int runImport(int argc, char** argv) {
  enum {
    kColumns = 1000,
    kHeader,
    kReplace,
    kDelimiter,
    kEncoding,
    kAddress,
    kHomeCountry,
    kTransliterate,
    kDryRun,
    kPhone,
    kLine1,
  };
  const option options[] = {
      {"columns", required_argument, nullptr, kColumns},
      {"header", no_argument, nullptr, kHeader},
      {"replace", no_argument, nullptr, kReplace},
      {"delimiter", required_argument, nullptr, kDelimiter},
      {"encoding", required_argument, nullptr, kEncoding},
      {"address", required_argument, nullptr, kAddress},
      {"home-country", required_argument, nullptr, kHomeCountry},
      {"transliterate", no_argument, nullptr, kTransliterate},
      {"dry-run", no_argument, nullptr, kDryRun},
      {"line1", required_argument, nullptr, kLine1},
      {"line2", required_argument, nullptr, kLine1 + 1},
      {"line3", required_argument, nullptr, kLine1 + 2},
      {"line4", required_argument, nullptr, kLine1 + 3},
      {"phone", required_argument, nullptr, kPhone},
      {"quiet", no_argument, nullptr, 'q'},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  bulk::ImportOptions import;
  std::optional<std::string> homeCountry;
  for (int before = optind, c; (c = getopt_long(argc, argv, ":qvh", options, nullptr)) != -1; before = optind) {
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
      case kDelimiter: {
        const std::optional<char> delimiter = delimiterNamed(optarg);
        if (!delimiter) return refuse("import", "--delimiter takes , or ; or tab, not " + console::quoted(optarg));
        import.delimiter = *delimiter;
        break;
      }
      case kEncoding:
        import.encoding = optarg;
        break;
      case kAddress: {
        const std::string_view which = optarg;
        if (which != "home" && which != "work") {
          return refuse("import", "--address takes home or work, not " + console::quoted(optarg));
        }
        import.address.choice = which == "home" ? bulk::AddressChoice::Home : bulk::AddressChoice::Work;
        break;
      }
      case kHomeCountry: {
        if (std::string_view(optarg) == "none") {
          homeCountry = std::string();
          break;
        }
        const std::optional<std::string> code = bulk::countryCode(optarg);
        if (!code) {
          return refuse("import", "--home-country takes a country's ISO code (US, DE ...) or none, not " +
                                      console::quoted(optarg));
        }
        homeCountry = *code;
        break;
      }
      case kTransliterate:
        import.transliterate = true;
        break;
      case kDryRun:
        import.dryRun = true;
        break;
      case kLine1:
      case kLine1 + 1:
      case kLine1 + 2:
      case kLine1 + 3:
        import.lineTemplates[static_cast<std::size_t>(c - kLine1)] = optarg;
        break;
      case kPhone:
        import.phoneTemplate = optarg;
        break;
      case 'h':
        printUsage(kImportUsage);
        return 0;
      default:
        return refuseOption("import", c, argv, before, options);
    }
  }
  if (optind + 1 != argc) return refuse("import", "name one CSV or vCard file, or - for standard input");
  if (import.header && !import.columns) return refuse("import", "--header goes with --columns");
  import.address.homeCountry = homeCountry ? *homeCountry : host::addressCountry(host::processEnvironment());

  const std::string source = argv[optind];
  std::ifstream file;
  std::istream* in = &standardStreams().in;
  bool regular = false;  // a regular file, whose reading never waits
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "tagwell import: %s cannot be read\n", console::quoted(source).c_str());
      return bulk::kNothingDone;
    }
    in = &file;
    struct stat st {};
    regular = ::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  // A vCard file by its name, or by its first bytes whatever its name (a phone's export
  // piped in, a file saved without its extension).
  bulk::LookedAhead input(*in);
  const bool vcards = bulk::namesVCardFile(source) || bulk::startsWithVCard(input.start());
  if (vcards && (import.columns || import.delimiter)) {
    return refuse("import", "--columns, --header and --delimiter are for CSV files; " +
                                (source == "-" ? std::string("standard input") : console::quoted(source)) +
                                " holds vCards");
  }

  // On a terminal, the rows done so far, and of the file, how much of it.
  std::optional<double> size;
  std::error_code failed;
  if (source != "-" && std::filesystem::is_regular_file(source, failed)) {
    size = static_cast<double>(std::filesystem::file_size(source, failed));
    if (failed || *size <= 0) size.reset();
  }
  const bool progressShown = showsProgress(import.verbosity == bulk::Verbosity::Quiet);
  bulk::ProgressLine progress(standardStreams().err, progressShown);
  // The rows of a regular file are read ahead of the writing on a thread of their own, unless
  // the progress line asks where in the file the reading is.
  import.readAhead = regular && !progressShown;
  bulk::ProgressLine::Output out(progress, standardStreams().out);
  import.stopRequested = [&, started = std::size_t{0}, stop = stopOnSignals()]() mutable {
    const std::size_t done = started++;
    progress.update([&] {
      std::string text = "tagwell import: " + std::to_string(done) + (vcards ? " cards" : " rows") + " read";
      if (size) {
        const auto at = file.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        if (at >= 0) text += " (" + std::to_string(static_cast<int>(100.0 * static_cast<double>(at) / *size)) + "%)";
      }
      return text;
    });
    return stop();
  };
  // The labels' files are all new names, one after the other: their unnamed files are made
  // ahead.
  console::PosixDisk disk(".", console::PosixDisk::Temporaries::UnnamedWherePossible,
                          console::PosixDisk::NewFiles::MadeAhead);
  const std::string shown = source == "-" ? "standard input" : console::quoted(source);
  if (vcards) return bulk::importVCards(input.stream(), shown, import, disk, out, progress.messages());
  return bulk::importCsv(input.stream(), shown, import, disk, out, progress.messages());
}

int runExport(int argc, char** argv) {
  enum { kRaw = 1000 };
  const option options[] = {
      {"raw", no_argument, nullptr, kRaw}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  bulk::ExportOptions exporting;
  for (int before = optind, c; (c = getopt_long(argc, argv, ":h", options, nullptr)) != -1; before = optind) {
    if (c == kRaw) {
      exporting.raw = true;
      continue;
    }
    if (c != 'h') return refuseOption("export", c, argv, before, options);
    std::printf(kExportUsage, labelColumnList(",").c_str());
    return 0;
  }
  exporting.escapeControls = ::isatty(STDOUT_FILENO) == 1;
  console::PosixDisk disk;
  return bulk::exportLabels(std::vector<std::string>(argv + optind, argv + argc), exporting, disk,
                            standardStreams().out, standardStreams().err);
}

int runPrint(int argc, char** argv) {
  const option options[] = {
      {"copies", required_argument, nullptr, 'n'}, {"code", required_argument, nullptr, 'c'},
      {"port", required_argument, nullptr, 'p'},   {"all", no_argument, nullptr, 'a'},
      {"quiet", no_argument, nullptr, 'q'},        {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  bulk::PrintRun run;
  std::size_t port = 0;
  bool all = false;
  bool quiet = false;
  for (int before = optind, c; (c = getopt_long(argc, argv, ":n:c:p:aqh", options, nullptr)) != -1;
       before = optind) {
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
      case 'a':
        all = true;
        break;
      case 'q':
        quiet = true;
        break;
      case 'h':
        std::fputs(kPrintUsage, stdout);
        return 0;
      default:
        return refuseOption("print", c, argv, before, options);
    }
  }
  if (all && optind != argc) return refuse("print", "--all prints every label file: name none beside it");
  if (!all && optind == argc) return refuse("print", "name at least one label file, - to read names, or --all");

  console::PosixDisk disk;
  std::vector<std::string> names;
  if (all) {
    std::optional<std::vector<std::string>> found = bulk::allLabelNames(disk, standardStreams().err);
    if (!found) return 1;
    names = std::move(*found);
  } else {
    names = bulk::namesWithListsRead(std::vector<std::string>(argv + optind, argv + argc), standardStreams().in);
  }
  if (names.empty()) {
    std::fputs(all ? "tagwell print: there is no label file here\n" : "tagwell print: no label file was named\n", stderr);
    return kBadUsage;
  }
  const std::optional<std::vector<bulk::PrintLabel>> labels = bulk::readLabelsToPrint(names, disk, standardStreams().err);
  if (!labels) {
    std::fputs("tagwell print: nothing was printed\n", stderr);
    return kBadUsage;
  }
  console::PrinterSetup ports;
  try {
    ports = console::openPrinterPorts(host::processEnvironment());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tagwell print: %s\n", console::escapedControls(error.what()).c_str());
    return 1;
  }
  console::Printer printer{std::move(ports.ports[port])};
  printer.setUp();
  commandStop.take();
  printer.setWaitWatch(&commandStop);
  bulk::ProgressLine progress(standardStreams().err, showsProgress(quiet));
  const std::size_t total = labels->size() * run.copies;
  run.stopRequested = [&progress, total, done = std::size_t{0}, stop = stopOnSignals()]() mutable {
    ++done;
    progress.update([&] { return "tagwell print: label " + std::to_string(done) + " of " + std::to_string(total); });
    return stop();
  };
  const int status = bulk::printLabels(*labels, run, printer, progress.messages());
  // A user who set no printer may not know where the labels went: the file is named.
  if (status == 0 && port == 0 && !ports.lpt1DefaultFile.empty() && !quiet) {
    progress.messages() << "tagwell print: printed " << total << (total == 1 ? " label" : " labels") << " to "
                        << ports.lpt1DefaultFile << std::endl;
  }
  return status;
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
