#include "app/bulk_command_lines.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "bulk/address/countries.h"
#include "bulk/address/icu_library.h"
#include "bulk/input_kind.h"
#include "console/quoted.h"
#include "label/label_fields.h"
#include "system/settings.h"

namespace app {

namespace {

using host::OptionKind;

// The commands' help, before and after the option lines their tables write; at most 79
// columns a line, as the program's own help.
constexpr const char* kImportAbout =
    "Usage: tagwell import [OPTION]... FILE   (FILE - reads standard input)\n"
    "Write one label file (.TGW) per contact of an address list into the current\n"
    "directory, as the program saves a label: a CSV export of Google Contacts,\n"
    "Outlook, Thunderbird or Yahoo (Thunderbird's in English, German, French,\n"
    "Spanish, Italian, Dutch, Polish, Portuguese or Swedish, Outlook's in English,\n"
    "German or French), a workbook (.xlsx, .ods or .xls: its first sheet, or the\n"
    "one --sheet names) or a spreadsheet saved as CSV or Unicode text, a file\n"
    "written by 'tagwell export', vCards (a .vcf file, or any file starting\n"
    "BEGIN:VCARD: versions 2.1, 3.0 and 4.0, as phones and address books export\n"
    "them; a template names their values FN, GIVEN, FAMILY, ORG, STREET,\n"
    "LOCALITY, REGION, POSTCODE, COUNTRY, TEL ...; rows are then the cards), or\n"
    "LDIF (a .ldif file, or any file starting dn: or version:, as Thunderbird\n"
    "exports it; a template names its attributes cn, givenName, sn, o,\n"
    "mozillaHomeStreet, mozillaHomeLocalityName, street, l, postalCode, c ...;\n"
    "rows are then the records). A calendar, a PDF, an archive or an image is\n"
    "named as what it is; --formats lists every kind of list read.\n"
    "\n"
    "Orders as shops export them make one label per order, to its shipping address\n"
    "(its billing address where it has none, which the summary counts): Shopify,\n"
    "Etsy (sold orders and order items), Amazon's order reports (tab-separated),\n"
    "WooCommerce, eBay, and any header whose address columns start with Ship,\n"
    "Shipping, Ship To, Delivery or Recipient. The rows of an order's further line\n"
    "items, which repeat its number, and a report's footer make no label.\n"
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
    "A letter the PC character set lacks is written in its closest form (Ł as L).\n"
    "A row is refused, and why is said, when a field holds a character with no\n"
    "close form or a control character, or a line is over %zu bytes.\n"
    "A contact without a postal address makes no label; the summary names it.\n"
    "A row with fewer fields than the header is taken with the missing ones empty\n"
    "and named in the summary; a short last row without its line end is refused,\n"
    "as what is left of a file cut short.\n"
    "\n";
constexpr const char* kImportStatus =
    "\n"
    "Exit status: 0 every row imported, each label with a postal address; 1 some\n"
    "rows refused, the reading failed after some rows, a label could not be saved\n"
    "(the import stops there), no row or none with a postal address, a label\n"
    "written without one (--keep-empty), or this help could not be written; 2 a\n"
    "bad option, a file that cannot be read, has nothing to import or is no\n"
    "address list, or an LDIF record or a workbook's sheet that cannot be read on\n"
    "(the import stops there, the labels before it written); 128 and the signal's\n"
    "number when a signal stopped it between two rows.\n";

constexpr const char* kExportAbout =
    "Usage: tagwell export [OPTION]... [FILE.TGW]...\n"
    "Write label files as CSV on standard output, in UTF-8: the header\n"
    "%s\n"
    "and one row per label file; every label file of the current directory, in\n"
    "listing order, when none is named.\n"
    "'tagwell import' of the output gives back the same label files.\n"
    "A field starting with =, +, -, @, TAB or CR is written with a ' before it, so\n"
    "that a spreadsheet shows it as text (import takes the ' away again). On a\n"
    "terminal, control bytes are shown as \\x1b and the like.\n"
    "\n";
constexpr const char* kExportStatus =
    "\n"
    "Exit status: 0 every file exported; 1 a file could not be read (it is left\n"
    "out), or the output or this help could not be written; 2 a bad option.\n";

constexpr const char* kPrintAbout =
    "Usage: tagwell print [OPTION]... FILE.TGW...   (FILE - reads the names from\n"
    "                                               standard input, one a line)\n"
    "  or:  tagwell print [OPTION]... --all\n"
    "Print label files as the program's print run does, as one print job, to the\n"
    "printer port TAGWELL_LPT1 (or TAGWELL_LPT2, TAGWELL_LPT3) names; see\n"
    "'tagwell --help'.\n"
    "\n";
constexpr const char* kPrintStatus =
    "\n"
    "-c stays --code, as in every TAGWELL so far; copies are -n, as with lp(1).\n"
    "\n"
    "Exit status: 0 everything printed; 1 a printer error (the labels sent are\n"
    "named), a printer setting that cannot be used, or this help could not be\n"
    "written; 2 a bad option, or a label file or the list of names that cannot be\n"
    "read, or none to print (nothing is printed); 128 and the signal's number when a\n"
    "signal stopped it.\n";

// The label's columns for the help texts, from the one table of its fields.
std::string labelColumnList(const char* separator) {
  std::string list = std::string(label::kFileColumn);
  for (const label::LabelField& field : label::kLabelFields) list += separator + std::string(field.name);
  return list;
}

// The --help of a command: its help around the table's option lines, the label's columns in
// place of the about text's %s.
host::Option helpOption(const char* about, const char* status, const char* separator = ", ") {
  return {"help", 'h', OptionKind::Answer, "", "show this help and exit",
          host::Answer{[=](const host::OptionTable& table) {
            const std::string columns = labelColumnList(separator);
            std::string text(std::snprintf(nullptr, 0, about, columns.c_str(), label::kLongestField), '\0');
            std::snprintf(text.data(), text.size() + 1, about, columns.c_str(), label::kLongestField);
            return host::writeAnswer(table.command(), text + table.helpLines() + status);
          }}};
}

// The --version of a command: the program's.
host::Option versionOption() {
  return {"version", 0, OptionKind::Answer, "", "show the version and licence and exit",
          host::Answer{[](const host::OptionTable& table) {
            return host::writeAnswer(table.command(), versionText());
          }}};
}

// A refused line as the commands tell it: a check's words after the option as it was typed.
int refused(const host::OptionTable& table, const host::Refusal& refusal) { return table.refuse(refusal.told()); }

// A command's table, its help laid out as the commands' helps are, its refusals showing what
// was typed quoted and safe for the terminal.
host::OptionTable commandTable(const char* command, std::vector<host::Option> options, std::size_t column) {
  return host::OptionTable(command, std::move(options), {.column = column, .valueJoin = ' '},
                           {console::quoted, console::escapedControls});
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

// The address --address names.
std::optional<bulk::AddressChoice> addressChoiceNamed(std::string_view name) {
  constexpr std::pair<std::string_view, bulk::AddressChoice> kChoices[] = {
      {"home", bulk::AddressChoice::Home},
      {"work", bulk::AddressChoice::Work},
      {"shipping", bulk::AddressChoice::Shipping},
      {"billing", bulk::AddressChoice::Billing},
  };
  for (const auto& [word, choice] : kChoices) {
    if (name == word) return choice;
  }
  return std::nullopt;
}

// The delimiter --delimiter names: the character itself, or its name.
std::optional<char> delimiterNamed(std::string_view text) {
  if (text == "tab" || text == "\\t" || text == "\t") return '\t';
  if (text == "comma") return ',';
  if (text == "semicolon") return ';';
  if (text.size() == 1 && text[0] != '"' && text[0] != '\r' && text[0] != '\n' && text[0] != '\0') return text[0];
  return std::nullopt;
}

}  // namespace

host::OptionTable importOptions(bulk::ImportOptions& import, std::optional<std::string>& homeCountry) {
  const auto closestForms = [&import](bool written) {
    return host::Take{[&import, written](std::string_view) -> std::optional<std::string> {
      import.transliterate = written;
      return std::nullopt;
    }};
  };
  const auto verbosity = [&import](bulk::Verbosity chosen) {
    return host::Take{[&import, chosen](std::string_view) -> std::optional<std::string> {
      import.verbosity = chosen;
      return std::nullopt;
    }};
  };
  return commandTable(
      "tagwell import",
      {
          {"dry-run", 0, OptionKind::Flag, "",
           "write nothing; show which columns feed the label and\neach file with its lines", &import.dryRun},
          {"address", 0, OptionKind::Value, "WHICH",
           "home or work, where a contact has both (home by\ndefault); shipping or billing, where an order has both\n"
           "(shipping by default, billing where it has none)",
           host::Take{[&import](std::string_view which) -> std::optional<std::string> {
             const std::optional<bulk::AddressChoice> choice = addressChoiceNamed(which);
             if (!choice) return "takes home, work, shipping or billing, not " + console::quoted(which);
             import.address.choice = *choice;
             return std::nullopt;
           }}},
          {"home-country", 0, OptionKind::Value, "CC",
           "the country not written on labels (ISO code such as\nUS or DE; none for no home country); by default the\n"
           "country of the locale (LC_ADDRESS)",
           host::Take{[&homeCountry](std::string_view country) -> std::optional<std::string> {
             const std::size_t before = bulk::readsWithoutIcu();
             const std::optional<std::string> code = country == "none" ? std::string() : bulk::countryCode(country);
             if (!code) {
               // A name in another language is known only through ICU.
               const bool withoutIcu = bulk::readsWithoutIcu() != before;
               return "takes a country's ISO code (US, DE ...) or none, not " + console::quoted(country) +
                      (withoutIcu ? std::string(" (") + bulk::kWithoutIcu + ")" : "");
             }
             homeCountry = *code;
             return std::nullopt;
           }}},
          {"line1", 0, OptionKind::Value, "TEMPLATE",
           "line 1 from the columns in braces, as a mail merge:\n--line3 '{Home City} {Home State}  {Home ZipCode}';\n"
           "--line2, --line3, --line4 and --phone alike",
           &import.lineTemplates[0]},
          // Described with --line1.
          {"line2", 0, OptionKind::Value, "TEMPLATE", "", &import.lineTemplates[1]},
          {"line3", 0, OptionKind::Value, "TEMPLATE", "", &import.lineTemplates[2]},
          {"line4", 0, OptionKind::Value, "TEMPLATE", "", &import.lineTemplates[3]},
          {"phone", 0, OptionKind::Value, "TEMPLATE", "", &import.phoneTemplate},
          {"strict", 0, OptionKind::Flag, "",
           "refuse a row with a character the PC character set\nlacks, instead of writing its closest form (Ł as L,\n"
           "€ as EUR)",
           closestForms(false)},
          {"transliterate", 0, OptionKind::Flag, "",
           "write the closest form of such characters (the\ndefault; the later of the two counts)", closestForms(true)},
          {"keep-empty", 0, OptionKind::Flag, "",
           "write a label for a contact without a postal address\ntoo (its name alone)", &import.keepEmpty},
          {"unique", 0, OptionKind::Flag, "",
           "one label for contacts with the same addressee and\naddress, whatever their case, blanks and punctuation",
           &import.unique},
          {"encoding", 0, OptionKind::Value, "NAME",
           "the file's encoding, any name iconv knows (such as\nWINDOWS-1252 or ISO-8859-1); by default UTF-8, UTF-16\n"
           "by its byte-order mark, else Windows-1252",
           &import.encoding},
          {"delimiter", 0, OptionKind::Value, "C",
           "the field separator: , or ; or tab (by default found\nfrom the header row)",
           host::Take{[&import](std::string_view text) -> std::optional<std::string> {
             import.delimiter = delimiterNamed(text);
             if (!import.delimiter) return "takes , or ; or tab, not " + console::quoted(text);
             return std::nullopt;
           }}},
          {"columns", 0, OptionKind::Value, "LIST",
           "the columns in order, separated by commas (- for one\nnot used); the file then has no header row",
           &import.columns},
          {"header", 0, OptionKind::Flag, "", "with --columns: the first row is a header, passed over", &import.header},
          {"sheet", 0, OptionKind::Value, "NAME", "a workbook's sheet to read (by default its first)",
           &import.sheet},
          {"replace", 0, OptionKind::Flag, "", "replace a label file that is there, not numbering", &import.replace},
          {"quiet", 'q', OptionKind::Flag, "", "no summary and no progress line; only refused rows\nare reported",
           verbosity(bulk::Verbosity::Quiet)},
          {"verbose", 'v', OptionKind::Flag, "", "also name each label file written",
           verbosity(bulk::Verbosity::Verbose)},
          {"formats", 0, OptionKind::Answer, "", "list the address lists it reads and exit",
           host::Answer{[](const host::OptionTable& table) {
             return host::writeAnswer(table.command(), bulk::formatsList());
           }}},
          helpOption(kImportAbout, kImportStatus),
          versionOption(),
      },
      25);
}

std::variant<ImportRequest, int> importRequest(int argc, char** argv) {
  ImportRequest request;
  bulk::ImportOptions& import = request.options;
  std::optional<std::string> homeCountry;
  const host::OptionTable table = importOptions(import, homeCountry);
  const host::ParsedLine line = table.parse(argc, argv);
  if (line.answered) return *line.answered;
  if (line.refused) return refused(table, *line.refused);
  if (line.operands.size() != 1) {
    return table.refuse("name one address list (CSV, vCard, or a workbook), or - for standard input");
  }
  if (import.header && !import.columns) return table.refuse(line.typedAs("--header") + " goes with --columns");
  import.address.homeCountry = homeCountry ? *homeCountry : host::addressCountry(host::processEnvironment());
  request.source = line.operands.front();
  return request;
}

host::OptionTable exportOptions(bulk::ExportOptions& exporting) {
  return commandTable(
      "tagwell export",
      {
          {"raw", 0, OptionKind::Flag, "", "write the fields as they are, without the '", &exporting.raw},
          helpOption(kExportAbout, kExportStatus, ","),
          versionOption(),
      },
      14);
}

std::variant<ExportRequest, int> exportRequest(int argc, char** argv) {
  ExportRequest request;
  const host::OptionTable table = exportOptions(request.options);
  host::ParsedLine line = table.parse(argc, argv);
  if (line.answered) return *line.answered;
  if (line.refused) return refused(table, *line.refused);
  request.names = std::move(line.operands);
  return request;
}

host::OptionTable printOptions(PrintRequest& request) {
  return commandTable(
      "tagwell print",
      {
          {"all", 'a', OptionKind::Flag, "", "every label file here, in the order the main screen lists\nthem",
           &request.all},
          {"copies", 'n', OptionKind::Value, "N", "copies of each label (1 by default)",
           host::Take{[&request](std::string_view text) -> std::optional<std::string> {
             const std::optional<std::size_t> copies = wholeNumber(text);
             if (!copies || *copies < 1 || *copies > kMostCopies) {
               return "takes a whole number from 1 to 16777216, not " + console::quoted(text);
             }
             request.run.copies = *copies;
             return std::nullopt;
           }}},
          {"code", 'c', OptionKind::Value, "C",
           "send a printer code first: 1 or enhanced, 2 or alternate,\n3 or elite, 4 or condensed, 5 or reset; codes "
           "given more\nthan once are sent in their order",
           host::Take{[&request](std::string_view text) -> std::optional<std::string> {
             const std::optional<std::size_t> code = bulk::printerCodeNamed(text);
             if (!code) return "takes 1 to 5 or the word of a code, not " + console::quoted(text);
             request.run.codes.push_back(*code);
             return std::nullopt;
           }}},
          {"port", 'p', OptionKind::Value, "P", "LPT1 (the default), LPT2 or LPT3",
           host::Take{[&request](std::string_view name) -> std::optional<std::string> {
             if (name != "LPT1" && name != "LPT2" && name != "LPT3") {
               return "takes LPT1, LPT2 or LPT3, not " + console::quoted(name);
             }
             request.port = static_cast<std::size_t>(name[3] - '1');
             request.run.port = name;
             return std::nullopt;
           }}},
          {"quiet", 'q', OptionKind::Flag, "",
           "no progress line on a terminal, and no line naming the file\nLPT1 prints to by default (printed 3 labels "
           "to LPT1.PRN)",
           &request.quiet},
          helpOption(kPrintAbout, kPrintStatus),
          versionOption(),
      },
      18);
}

std::variant<PrintRequest, int> printRequest(int argc, char** argv) {
  PrintRequest request;
  const host::OptionTable table = printOptions(request);
  host::ParsedLine line = table.parse(argc, argv);
  if (line.answered) return *line.answered;
  if (line.refused) return refused(table, *line.refused);
  if (request.all && !line.operands.empty()) {
    return table.refuse(line.typedAs("--all") + " prints every label file: name none beside it");
  }
  if (!request.all && line.operands.empty()) {
    return table.refuse("name at least one label file, - to read names, or --all");
  }
  request.names = std::move(line.operands);
  return request;
}

}  // namespace app
