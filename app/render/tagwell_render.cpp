// tagwell-render: the emulated printer as a command. Reads a printer byte stream (a file such as
// LPT1.PRN, or standard input) and writes pictures of the label stock it would print on: a PDF
// of all pages, or a PNG file a page. The printer ports pdf: and cups-pdf: run it as their
// helper (--serve), so that the label program itself never loads the drawing libraries.

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/render_protocol.h"
#include "emulator/emulated_printer.h"
#include "emulator/label_templates.h"
#include "emulator/port_service.h"
#include "emulator/render_settings.h"
#include "emulator/renderer.h"

namespace {

using namespace emulator;

constexpr int kExitFailure = 1;  // a failure to read or write
constexpr int kExitUsage = 2;    // a bad option or an unknown stock
constexpr double kDefaultDpi = 300;

constexpr const char* kUsage =
    "Usage: tagwell-render [OPTION]... [FILE]\n"
    "Draws the labels that a printer byte stream (FILE, or standard input) prints, as an\n"
    "Epson-compatible dot-matrix printer would print them on label stock.\n"
    "\n"
    "  -s, --stock=NAME      the label stock (continuous by default); see --list-stock\n"
    "      --offset=X,Y      move the printed text by X across and Y down, each with its\n"
    "                        unit: in, mm, cm, pt or pc (for example 1.5mm,-0.02in)\n"
    "      --start=N         begin at label N of the first sheet (1 by default)\n"
    "  -m, --model=MODEL     9-pin (the default) or 24-pin\n"
    "  -f, --format=FORMAT   pdf (the default: every page in one file) or png (a file a page)\n"
    "      --dpi=N           the resolution of PNG pictures (300 by default)\n"
    "  -o, --output=OUTPUT   the PDF file (standard output when - or left out), or the start\n"
    "                        of the PNG files' names: OUTPUT-1.png, OUTPUT-2.png, ...\n"
    "      --outline         draw the labels' edges (for a preview; not for printing on stock)\n"
    "      --list-stock      list the stock known, one name a line with its size\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "TAGWELL_TEMPLATES names the folder of gLabels templates\n"
    "(/usr/share/libglabels-3.0/templates by default).\n"
    "Exit status: 0 when done, 1 when a file cannot be read or written, 2 for a bad option\n"
    "or an unknown stock.\n";

enum Option { kOffset = 256, kStart, kDpi, kOutline, kListStock, kHelp, kVersion, kServe };

struct Options {
  std::string stock = kDefaultStock;
  Placement placement;
  PrinterModel model = PrinterModel::kNinePin;
  bool png = false;
  double dpi = kDefaultDpi;
  std::string output;
  std::string input = "-";
  RenderOptions render;
  bool listStock = false;
  std::optional<ServeMode> serve;
};

// A refused option: its name, for the port that maps it to its setting, and what is wrong.
struct Refusal {
  std::string option;
  std::string message;
  int status = kExitUsage;
};

std::optional<Refusal> parseOption(Options& o, int option, const char* value) {
  const std::string text = value != nullptr ? value : "";
  switch (option) {
    case 's':
      o.stock = text;
      return {};
    case kOffset:
      if (const auto offset = parseOffset(text)) {
        o.placement.offsetX = offset->first;
        o.placement.offsetY = offset->second;
        return {};
      }
      return Refusal{"--offset", "\"" + text + "\" is not X,Y: two lengths up to 10 in, each with its unit (in, mm, cm, pt, pc)"};
    case kStart:
      if (const auto start = parseStart(text)) {
        o.placement.start = *start;
        return {};
      }
      return Refusal{"--start", "\"" + text + "\" is not a label number from 1"};
    case 'm':
      if (const auto model = parseModel(text)) {
        o.model = *model;
        return {};
      }
      return Refusal{"--model", "\"" + text + "\" is not 9-pin or 24-pin"};
    case 'f':
      if (text == "pdf" || text == "png") {
        o.png = text == "png";
        return {};
      }
      return Refusal{"--format", "\"" + text + "\" is not pdf or png"};
    case kDpi: {
      char* end = nullptr;
      const double dpi = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !(dpi >= kLowestDpi && dpi <= kHighestDpi)) {
        return Refusal{"--dpi", "\"" + text + "\" is not a resolution from 10 to 2400"};
      }
      o.dpi = dpi;
      return {};
    }
    case 'o':
      o.output = text;
      return {};
    case kOutline:
      o.render.outlines = true;
      return {};
    case kListStock:
      o.listStock = true;
      return {};
    case kServe:
      if (text == "file" || text == "jobs") {
        o.serve = text == "file" ? ServeMode::kFile : ServeMode::kJobs;
        return {};
      }
      return Refusal{"--serve", "\"" + text + "\" is not file or jobs"};
    default:
      return Refusal{"", "unknown option"};
  }
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> readStream(const std::string& input) {
  std::FILE* in = input == "-" ? stdin : std::fopen(input.c_str(), "rb");
  if (in == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  unsigned char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) return std::nullopt;
  return bytes;
}

int fail(const std::string& message, int status) {
  std::fprintf(stderr, "tagwell-render: %s\n", message.c_str());
  return status;
}

int listStock() {
  for (const Stock& stock : builtInStock()) std::printf("%s\n", describe(stock).c_str());
  try {
    for (const Stock& stock : TemplateLibrary::load(templateFolder()).all()) {
      bool shadowed = false;
      for (const Stock& builtIn : builtInStock()) shadowed = shadowed || builtIn.name == stock.name;
      if (!shadowed) std::printf("%s\n", describe(stock).c_str());
    }
  } catch (const TemplateError& error) {
    std::fflush(stdout);
    return fail(error.what(), kExitFailure);
  }
  return std::fflush(stdout) == 0 ? 0 : fail("cannot write the list", kExitFailure);
}

// Writes one file, or standard output for "-".
bool writeOutput(const std::string& path, const std::string& data) {
  if (path.empty() || path == "-") {
    return writeAll(STDOUT_FILENO, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  return std::fclose(out) == 0 && written;
}

int render(const Options& o, EmulatedPrinter& printer) {
  const std::optional<std::vector<std::uint8_t>> bytes = readStream(o.input);
  if (!bytes) return fail("cannot read " + (o.input == "-" ? std::string("standard input") : o.input) + ": " +
                              std::strerror(errno), kExitFailure);
  printer.feed(*bytes);
  const Renderer renderer;
  const std::vector<Page> pages = printer.allPages();
  const auto collect = [](std::string& into) {
    return [&into](const unsigned char* data, std::size_t size) {
      into.append(reinterpret_cast<const char*>(data), size);
      return true;
    };
  };
  if (!o.png) {
    std::string pdf;
    renderer.writePdf(printer.stock(), printer.placement(), pages, collect(pdf), o.render);
    if (!writeOutput(o.output, pdf)) return fail("cannot write " + o.output + ": " + std::strerror(errno), kExitFailure);
    return 0;
  }
  std::string base = o.output;
  if (base.ends_with(".png")) base.resize(base.size() - 4);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string png;
    renderer.writePng(printer.stock(), printer.placement(), pages[i], o.dpi, collect(png), o.render);
    const std::string name = base + "-" + std::to_string(i + 1) + ".png";
    if (!writeOutput(name, png)) return fail("cannot write " + name + ": " + std::strerror(errno), kExitFailure);
  }
  return 0;
}

// As the helper of a port, refusals go back to the port as a frame, for it to name its own
// setting; the rest as for the command.
int refuse(const Options& o, const Refusal& refusal) {
  if (!o.serve) return fail((refusal.option.empty() ? "" : refusal.option + ": ") + refusal.message, refusal.status);
  const std::string frame = console::render_protocol::frame(console::render_protocol::kRefused,
                                                            refusal.option + "\t" + refusal.message);
  // The port reads a missing answer as a refusal.
  std::ignore = writeAll(STDOUT_FILENO, reinterpret_cast<const unsigned char*>(frame.data()), frame.size());
  return refusal.status;
}

int run(int argc, char** argv) {
  static const option kOptions[] = {
      {"stock", required_argument, nullptr, 's'},  {"offset", required_argument, nullptr, kOffset},
      {"start", required_argument, nullptr, kStart}, {"model", required_argument, nullptr, 'm'},
      {"format", required_argument, nullptr, 'f'}, {"dpi", required_argument, nullptr, kDpi},
      {"output", required_argument, nullptr, 'o'}, {"outline", no_argument, nullptr, kOutline},
      {"list-stock", no_argument, nullptr, kListStock}, {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion}, {"serve", required_argument, nullptr, kServe},
      {nullptr, 0, nullptr, 0}};
  Options o;
  opterr = 0;
  int option = 0;
  std::optional<Refusal> refused;
  while ((option = getopt_long(argc, argv, ":s:m:f:o:", kOptions, nullptr)) != -1) {
    if (option == kHelp) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == kVersion) {
      std::printf("tagwell-render %s\n", TAGWELL_VERSION);
      return 0;
    }
    if (option == '?' || option == ':') {
      const std::string name = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
      refused = Refusal{"", (option == ':' ? "the option " + name + " needs a value" : "unknown option " + name) +
                                "; see --help"};
      break;
    }
    if ((refused = parseOption(o, option, optarg))) break;
  }
  if (!refused && optind < argc - 1) refused = Refusal{"", "more than one FILE given; see --help"};
  if (refused) return refuse(o, *refused);
  if (optind < argc) o.input = argv[optind];
  if (o.listStock) return listStock();
  if (o.serve == ServeMode::kFile && o.output.empty()) return refuse(o, {"--output", "--serve=file needs -o PATH"});
  if (o.png && !o.serve && (o.output.empty() || o.output == "-")) {
    return refuse(o, {"--output", "PNG pictures need -o OUTPUT, the start of their file names"});
  }

  std::optional<EmulatedPrinter> printer;
  try {
    printer.emplace(lookUpStock(o.stock, templateFolder()), o.placement, o.model);
  } catch (const PlacementError& error) {
    return refuse(o, {"--start", error.what()});
  } catch (const StockError& error) {
    return refuse(o, {"--stock", error.what()});
  } catch (const TemplateError& error) {
    return refuse(o, {"--stock", error.what(), kExitFailure});
  }

  try {
    if (o.serve) {
      // The port's socket is standard input and output; a port that has gone must end the
      // helper with an error, not a signal.
      std::signal(SIGPIPE, SIG_IGN);
      const Renderer renderer;
      return servePort(*o.serve, *printer, renderer, o.output, STDIN_FILENO, STDOUT_FILENO);
    }
    return render(o, *printer);
  } catch (const RenderError& error) {
    return o.serve ? refuse(o, {"--stock", error.what(), kExitFailure}) : fail(error.what(), kExitFailure);
  }
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
