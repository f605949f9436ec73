// tagwell-render: the emulated printer as a command. Reads a printer byte stream (a file such as
// LPT1.PRN, or standard input) and writes pictures of the label stock it would print on: a PDF
// of all pages, a PNG file a page, or ZPL for a Zebra printer. The printer ports pdf:, cups-pdf:
// and zpl: run it as their helper (--serve), so that the label program itself never loads the
// drawing libraries.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/quoted.h"
#include "emulator/emulated_printer.h"
#include "emulator/label_fit.h"
#include "emulator/label_starts.h"
#include "emulator/label_templates.h"
#include "emulator/port_service.h"
#include "emulator/printable_area.h"
#include "emulator/render_settings.h"
#include "emulator/renderer.h"
#include "emulator/zpl_writer.h"
#include "protocol/messages.h"
#include "system/output_place.h"
#include "system/settings.h"
#include "system/write_all.h"
#include "system/option_table.h"

namespace {

using namespace emulator;

constexpr int kExitFailure = 1;  // a failure to read or write
constexpr int kExitUsage = 2;    // a bad option or an unknown stock
constexpr double kDefaultPngDpi = 300;
constexpr const char* kTemplatesVariable = "TAGWELL_TEMPLATES";

// The help, before and after the option lines the table writes.
// At most 79 columns a line, as the other commands' helps.
constexpr const char* kUsageAbout =
    "Usage: tagwell-render [OPTION]... [FILE]\n"
    "Draws the labels that a printer byte stream (FILE, or standard input) prints,\n"
    "as an Epson-compatible dot-matrix printer would print them on label stock.\n"
    "\n";
constexpr const char* kUsageEnd =
    "\n"
    "TAGWELL_TEMPLATES names the folder of gLabels templates\n"
    "(/usr/share/libglabels-3.0/templates by default).\n"
    "Exit status: 0 when done; 1 when a file cannot be read or written (the input,\n"
    "the output, standard output, the templates); 2 for a bad option, an unknown\n"
    "stock, or a terminal as the output of a PDF.\n";

enum class Format { kPdf, kPng, kZpl };

struct Options {
  std::string stock = kDefaultStock;
  Placement placement;
  PrinterModel model = PrinterModel::kNinePin;
  Format format = Format::kPdf;
  std::optional<double> dpi;  // as given; each picture format has its own default
  ZplResolution zpl = kDefaultZplResolution;
  std::string output;
  std::string input = "-";
  RenderOptions render;
  bool listStock = false;
  bool labelStarts = true;  // from the six-line labels of a TAGWELL stream
  std::optional<ServeMode> serve;
};

// A refused option: its name, for the port that maps it to its setting, and what is wrong.
struct Refusal {
  // Empty when the refusal concerns no single setting, such as an unknown option; as a command the
  // message is then printed without a prefix.
  std::string option;
  std::string message;
  int status = kExitUsage;
};

int fail(const std::string& message, int status) {
  std::fprintf(stderr, "tagwell-render: %s\n", message.c_str());
  return status;
}

// What --list-stock wrote must have reached standard output.
int flushedOutput() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  return fail(std::string("cannot write to standard output: ") + std::strerror(errno), kExitFailure);
}

// The quoted value in a refusal of it.
std::string shown(std::string_view text) { return "\"" + std::string(text) + "\""; }

// An option that writes an answer on standard output: done when it got there.
host::Option answer(const char* name, char letter, const char* help,
                    std::function<std::string(const host::OptionTable&)> text) {
  return {name, letter, host::OptionKind::Answer, "", help, host::Answer{[text](const host::OptionTable& table) {
            return host::writeAnswer(table.command(), text(table));
          }}};
}

// The options, filling `o`; the help lists them in this order. --serve, for the ports alone,
// is not in the help.
host::OptionTable optionTable(Options& o) {
  using host::OptionKind;
  return host::OptionTable(
      "tagwell-render",
      {
          {"stock", 's', OptionKind::Value, "NAME", "the label stock (continuous by default); see\n--list-stock",
           &o.stock},
          {"offset", 0, OptionKind::Value, "X,Y",
           "move the printed text by X across and Y down, each\nwith its unit: in, mm, cm, pt or pc (for example\n"
           "1.5mm,-0.02in)",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             const auto offset = parseOffset(text);
             if (!offset) {
               return shown(text) + " is not X,Y: two lengths up to 10 in, each with its unit (in, mm, cm, pt, pc)";
             }
             o.placement.offsetX = offset->first;
             o.placement.offsetY = offset->second;
             return std::nullopt;
           }}},
          {"margins", 0, OptionKind::Value, "T,R,B,L",
           "the printer's margins at the top, right, bottom and\nleft of the page as fed (one length: all four),\n"
           "each with its unit; every glyph is drawn inside\nthem, a line that then does not fit is fitted",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             const auto margins = parseMargins(text);
             if (!margins) {
               return shown(text) + " is not T,R,B,L or one length: lengths of 0 or more, each with its unit";
             }
             o.placement.margins = *margins;
             return std::nullopt;
           }}},
          {"start", 0, OptionKind::Value, "N", "begin at label N of the first sheet (1 by default)",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             const auto start = parseStart(text);
             if (!start) return shown(text) + " is not a label number from 1";
             o.placement.start = *start;
             return std::nullopt;
           }}},
          {"model", 'm', OptionKind::Value, "MODEL", "9-pin (the default) or 24-pin",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             const auto model = parseModel(text);
             if (!model) return shown(text) + " is not 9-pin or 24-pin";
             o.model = *model;
             return std::nullopt;
           }}},
          {"format", 'f', OptionKind::Value, "FORMAT",
           "pdf (the default: every page in one file), png\n(a file a page) or zpl (a Zebra printer's format\n"
           "a label, in one file)",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             if (text != "pdf" && text != "png" && text != "zpl") return shown(text) + " is not pdf, png or zpl";
             o.format = text == "pdf" ? Format::kPdf : text == "png" ? Format::kPng : Format::kZpl;
             return std::nullopt;
           }}},
          {"dpi", 0, OptionKind::Value, "N",
           "the resolution of PNG pictures (300 by default), or\nthe printhead's of ZPL: 203 (the default), 300 or\n600",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             const std::string number(text);
             char* end = nullptr;
             const double dpi = std::strtod(number.c_str(), &end);
             if (text.empty() || *end != '\0' || !(dpi >= kLowestDpi && dpi <= kHighestDpi)) {
               return shown(text) + " is not a resolution from 10 to 2400";
             }
             o.dpi = dpi;
             return std::nullopt;
           }}},
          {"output", 'o', OptionKind::Value, "OUTPUT",
           "the PDF or ZPL file (standard output when - or left\nout), or the start of the PNG files' names:\n"
           "OUTPUT-1.png, OUTPUT-2.png, ...",
           &o.output},
          {"fit", 0, OptionKind::Value, "FIT",
           "a line too wide for its label: narrow (the default:\nnarrower characters, down to condensed elite, then\n"
           "wrapped at a blank onto the label's free lines, cut\nat the edge only as the last resort), cut (the pitch\n"
           "printed at, cut at the edge) or none (drawn past the\nedge); each label fitted is reported on standard\n"
           "error",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             const auto fit = parseFit(text);
             if (!fit) return shown(text) + " is not narrow, cut or none";
             o.render.fit = *fit;
             return std::nullopt;
           }}},
          {"label-starts", 0, OptionKind::Value, "HOW",
           "auto (the default): a stream TAGWELL printed puts\neach of its labels on a label of its own;\n"
           "none: the lines run on as on the printer's paper,\nwhatever printed them",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             if (text != "auto" && text != "none") return shown(text) + " is not auto or none";
             o.labelStarts = text == "auto";
             return std::nullopt;
           }}},
          {"outline", 0, OptionKind::Flag, "",
           "draw the labels' edges and a red corner on each label\nfitted (for a preview; not for printing on stock)",
           &o.render.outlines},
          {"list-stock", 0, OptionKind::Flag, "", "list the stock known, one name a line with its size", &o.listStock},
          answer("help", 'h', "show this help and exit",
                 [](const host::OptionTable& table) { return kUsageAbout + table.helpLines() + kUsageEnd; }),
          answer("version", 0, "show the version and exit",
                 [](const host::OptionTable&) { return std::string("tagwell-render " TAGWELL_VERSION "\n"); }),
          {"serve", 0, OptionKind::Value, "MODE", "",
           host::Take{[&o](std::string_view text) -> std::optional<std::string> {
             if (text != "file" && text != "jobs" && text != "zpl") return shown(text) + " is not file, jobs or zpl";
             o.serve = text == "file" ? ServeMode::kFile : text == "jobs" ? ServeMode::kJobs : ServeMode::kZpl;
             return std::nullopt;
           }}},
      },
      {.column = 24, .valueJoin = '='}, {console::quoted, console::escapedControls});
}

int listStock(const std::string& folder) {
  for (const Stock& stock : builtInStock()) std::printf("%s\n", describe(stock).c_str());
  try {
    const TemplateLibrary library = TemplateLibrary::load(folder);
    for (const Stock& stock : library.all()) {
      bool shadowed = false;
      for (const Stock& builtIn : builtInStock()) shadowed = shadowed || builtIn.name == stock.name;
      if (!shadowed) std::printf("%s\n", describe(stock).c_str());
    }
    for (const std::string& warning : library.warnings()) std::fprintf(stderr, "tagwell-render: %s\n", warning.c_str());
  } catch (const TemplateError& error) {
    std::fflush(stdout);
    return fail(error.what(), kExitFailure);
  }
  return flushedOutput();
}

// The stream, read in pieces: from a file that can be read again, or from standard input
// kept in an unnamed temporary file, so that it can be read twice (once to tell whose it is)
// in the memory of one piece.
class Input {
 public:
  // Nothing (and errno) when the input cannot be opened.
  static std::unique_ptr<Input> open(const std::string& path) {
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<Input>(new Input(file, path));
  }
  ~Input() {
    if (file_ != stdin) std::fclose(file_);
    if (copy_ != nullptr) std::fclose(copy_);
  }
  // Reads the whole stream once, giving each piece to `take`; then it can be read again.
  // False, with errno, when it cannot be read or kept (`copyFailed` tells the second).
  template <typename Take>
  bool firstPass(Take take) {
    struct stat info {};
    const bool again = file_ != stdin && ::fstat(::fileno(file_), &info) == 0 && S_ISREG(info.st_mode);
    if (!again && (copy_ = std::tmpfile()) == nullptr) {
      copyFailed_ = true;
      return false;
    }
    if (!pass(file_, [&](std::span<const std::uint8_t> piece) {
          take(piece);
          copyFailed_ = copy_ != nullptr && std::fwrite(piece.data(), 1, piece.size(), copy_) != piece.size();
          return !copyFailed_;
        })) {
      return false;
    }
    std::FILE* source = copy_ != nullptr ? copy_ : file_;
    // From here on the stream is read from the copy, where there is one.
    copyFailed_ = copy_ != nullptr;
    return std::fflush(source) == 0 && std::fseek(source, 0, SEEK_SET) == 0;
  }
  template <typename Take>
  bool secondPass(Take take) {
    return pass(copy_ != nullptr ? copy_ : file_, [&](std::span<const std::uint8_t> piece) {
      take(piece);
      return true;
    });
  }
  // Reads it once only.
  template <typename Take>
  bool onePass(Take take) {
    return pass(file_, [&](std::span<const std::uint8_t> piece) {
      take(piece);
      return true;
    });
  }
  std::string name() const { return path_ == "-" ? "standard input" : path_; }
  // The failure of a pass, with errno as it left it.
  std::string failure() const {
    const std::string reason = std::strerror(errno);
    if (copyFailed_) return "cannot keep " + name() + " in a temporary file to read it twice: " + reason;
    return "cannot read " + name() + ": " + reason;
  }

 private:
  Input(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  template <typename Take>
  static bool pass(std::FILE* from, Take take) {
    std::vector<std::uint8_t> buffer(kPiece);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), from)) > 0) {
      if (!take(std::span<const std::uint8_t>(buffer.data(), n))) return false;
    }
    return std::ferror(from) == 0;
  }
  static constexpr std::size_t kPiece = 1 << 16;
  std::FILE* file_;
  std::FILE* copy_ = nullptr;
  bool copyFailed_ = false;  // the last failure was the copy's
  std::string path_;
};

// An output file, or standard output. A file is written beside its name and put in its place
// when whole; what is not a regular file (a device, a FIFO, /dev/stdout) is written in place
// (host::placementOf).
class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {}
  ~Output() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
      ::close(fd_);
      // Best effort: the output was not finished.
      if (!inPlace_) std::ignore = ::unlink(temporary_.c_str());
    }
  }
  bool toStandardOutput() const { return path_.empty() || path_ == "-"; }
  const std::string& name() const { return path_; }
  // Why the last step failed, in the system's words or the program's.
  std::string why() const { return error_ == host::kNotARegularFile ? kNoLongerAFile : std::strerror(error_); }
  bool open() {
    if (toStandardOutput()) {
      fd_ = STDOUT_FILENO;
      return true;
    }
    if (host::placementOf(AT_FDCWD, path_.c_str()) == host::Placement::InPlace) {
      // Opened as a shell's redirection opens it: a FIFO waits for its reader, and only the
      // regular file a descriptor's name leads to is emptied.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) return failed(errno);
      inPlace_ = true;
      return true;
    }
    temporary_ = path_ + ".XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) return failed(errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::ignore = ::fchmod(fd_, 0666 & ~mask);  // the mode a new file of the user's gets
    return true;
  }
  // Kept until a buffer's worth has come: cairo hands its output over in small pieces.
  bool write(const unsigned char* data, std::size_t size) {
    if (buffer_.size() + size > kBuffer && !flush()) return false;
    if (size >= kBuffer) return written(host::writeAll(fd_, data, size));
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
  }
  bool flush() {
    const bool whole = written(host::writeAll(fd_, buffer_.data(), buffer_.size()));
    buffer_.clear();
    return whole;
  }
  // Puts the file in its place; false, with why(), when it cannot be.
  bool close() {
    if (!flush()) return false;
    if (fd_ == STDOUT_FILENO) return true;
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return failed(errno);
    if (inPlace_) return true;
    if (const int error = host::renameOverFile(AT_FDCWD, temporary_.c_str(), path_.c_str()); error != 0) {
      std::ignore = ::unlink(temporary_.c_str());  // best effort: the failure is reported
      return failed(error);
    }
    return true;
  }

 private:
  static constexpr const char* kNoLongerAFile = "it is no longer a regular file, and is left as it is";
  bool failed(int error) {
    error_ = error;
    return false;
  }
  bool written(const host::Written& out) { return out.whole() || failed(out.error); }
  static constexpr std::size_t kBuffer = 1 << 16;
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool inPlace_ = false;
  int error_ = 0;
  std::vector<unsigned char> buffer_;
};

// The PDF's or ZPL's output as a message names it.
std::string shownOutput(const Options& o) {
  return o.output.empty() || o.output == "-" ? std::string("standard output") : o.output;
}

void report(const std::vector<FitReport>& reports) {
  for (const FitReport& r : reports) std::fprintf(stderr, "tagwell-render: %s\n", r.describe().c_str());
}

int render(const Options& o, const Stock& stock) {
  const std::unique_ptr<Input> input = Input::open(o.input);
  if (!input) return fail("cannot read " + (o.input == "-" ? std::string("standard input") : o.input) + ": " +
                              std::strerror(errno), kExitFailure);
  // Whose stream it is: TAGWELL's labels, each put on a label of its own, or any other.
  const bool tell = o.labelStarts;
  LabelStartFinder finder;
  const bool read = tell ? input->firstPass([&](std::span<const std::uint8_t> piece) { finder.feed(piece); }) : true;
  if (!read) return fail(input->failure(), kExitFailure);
  const bool marked = tell && finder.finish();

  const Renderer renderer;
  std::string failed;  // the first output that could not be written
  std::optional<Output> outFile;  // the PDF or ZPL file
  std::optional<PdfDocument> pdf;
  std::int64_t pngs = 0;
  std::string base = o.output;
  if (base.ends_with(".png")) base.resize(base.size() - 4);

  EmulatedPrinter printer(stock, o.placement, o.model);
  const auto toFile = [&](const unsigned char* data, std::size_t size) { return outFile->write(data, size); };
  if (o.format != Format::kPng) {
    outFile.emplace(o.output);
    if (!outFile->open()) return fail("cannot write " + o.output + ": " + outFile->why(), kExitFailure);
  }
  if (o.format == Format::kPdf) pdf.emplace(renderer, printer.stock(), printer.placement(), toFile, o.render);
  printer.setSink([&](Page&& page) {
    if (!failed.empty()) return;
    if (pdf) {
      report(pdf->add(page));
      return;
    }
    if (o.format == Format::kZpl) {
      try {
        report(renderer.writeZpl(printer.stock(), printer.placement(), page, o.zpl, toFile, o.render));
      } catch (const RenderError&) {
        failed = "cannot write " + shownOutput(o) + ": " + outFile->why();
      }
      return;
    }
    std::string png;
    report(renderer.writePng(printer.stock(), printer.placement(), page, o.dpi.value_or(kDefaultPngDpi),
                             [&png](const unsigned char* data, std::size_t size) {
                               png.append(reinterpret_cast<const char*>(data), size);
                               return true;
                             },
                             o.render));
    Output file(base + "-" + std::to_string(++pngs) + ".png");
    if (!file.open() || !file.write(reinterpret_cast<const unsigned char*>(png.data()), png.size()) || !file.close()) {
      failed = "cannot write " + file.name() + ": " + file.why();
    }
  });

  // The second reading finds the same starts again as it goes, each before its label's bytes.
  std::vector<std::uint64_t> starts;  // those in the piece being fed
  LabelStartFinder again([&](std::uint64_t at) { starts.push_back(at); });
  std::uint64_t at = 0;
  if (marked) printer.markLabelStart();
  const auto feed = [&](std::span<const std::uint8_t> piece) {
    if (!marked) {
      printer.feed(piece);
      return;
    }
    starts.clear();
    again.feed(piece);
    for (const std::uint64_t start : starts) {
      const auto before = static_cast<std::size_t>(start - at);
      printer.feed(piece.first(before));
      printer.markLabelStart();
      piece = piece.subspan(before);
      at += before;
    }
    printer.feed(piece);
    at += piece.size();
  };
  if (!(tell ? input->secondPass(feed) : input->onePass(feed))) return fail(input->failure(), kExitFailure);
  printer.finish();
  if (!failed.empty()) return fail(failed, kExitFailure);
  if (pdf) {
    try {
      pdf->finish();
    } catch (const RenderError&) {
      return fail("cannot write " + shownOutput(o) + ": " + std::strerror(errno), kExitFailure);
    }
  }
  if (outFile && !outFile->close()) return fail("cannot write " + o.output + ": " + outFile->why(), kExitFailure);
  return 0;
}

// ZPL's dots are a printhead's: --dpi, where given, must name one.
std::optional<Refusal> resolveZplDots(Options& o) {
  if (o.format != Format::kZpl && o.serve != ServeMode::kZpl) return std::nullopt;
  if (!o.dpi) return std::nullopt;
  char shownDpi[32];
  std::snprintf(shownDpi, sizeof shownDpi, "%g", *o.dpi);
  const std::optional<ZplResolution> resolution = zplResolution(shownDpi);
  if (!resolution) {
    return Refusal{"--dpi", shown(shownDpi) + " is not a Zebra printhead's resolution; give " + zplResolutionNames()};
  }
  o.zpl = *resolution;
  return std::nullopt;
}

// As the helper of a port, refusals go back to the port as a frame, for it to name its own
// setting; the rest as for the command, which names the option as it was typed when that is
// known.
int refuse(const Options& o, const Refusal& refusal, const std::string& typed = {}) {
  if (!o.serve) {
    const std::string& named = typed.empty() ? refusal.option : typed;
    return fail((named.empty() ? "" : named + ": ") + refusal.message, refusal.status);
  }
  const std::string frame = render_protocol::refusalFrame({refusal.option, refusal.message});
  // The port reads a missing answer as a refusal.
  std::ignore = host::writeAll(STDOUT_FILENO, frame.data(), frame.size());
  return refusal.status;
}

int run(int argc, char** argv) {
  Options o;
  const host::OptionTable table = optionTable(o);
  const host::ParsedLine line = table.parse(argc, argv);
  if (line.answered) return *line.answered;
  if (line.refused) {
    // A value refused names its option; a line the table could not read is refused as every
    // command refuses one, unless a port asked.
    if (!line.refused->option.empty() || o.serve) {
      return refuse(o, {line.refused->option, line.refused->problem}, line.refused->typed);
    }
    return host::refuse(table.command(), line.refused->problem);
  }
  if (line.operands.size() > 1) return refuse(o, Refusal{"", "more than one FILE given; see --help"});
  if (!line.operands.empty()) o.input = line.operands.front();
  // The settings from outside come from the one environment the entry reads.
  const host::Environment environment = host::processEnvironment();
  const std::string folder = templateFolder(environment(kTemplatesVariable));
  if (o.listStock) return listStock(folder);
  if (o.serve == ServeMode::kFile && o.output.empty()) return refuse(o, {"--output", "--serve=file needs -o PATH"});
  if (const std::optional<Refusal> refused = resolveZplDots(o)) return refuse(o, *refused, line.typedAs("--dpi"));
  if (o.format == Format::kPng && !o.serve && (o.output.empty() || o.output == "-")) {
    return refuse(o, {"--output", "PNG pictures need -o OUTPUT, the start of their file names"},
                  line.typedAs("--output"));
  }
  if (o.format != Format::kPng && !o.serve && (o.output.empty() || o.output == "-") && ::isatty(STDOUT_FILENO) == 1) {
    return refuse(o, {"", "standard output is a terminal; use -o FILE or redirect"});
  }

  std::optional<Stock> stock;
  try {
    stock = lookUpStock(o.stock, folder);
    checkPlacement(*stock, o.placement);
    if (const std::optional<std::string> why = whyNoRoom(*stock, o.placement.margins)) {
      return refuse(o, {"--margins", *why}, line.typedAs("--margins"));
    }
    if (o.placement.margins != Margins{}) {
      o.render.about = "margins given: " + render_protocol::describeMargins(inPoints(o.placement.margins));
    }
  } catch (const PlacementError& error) {
    return refuse(o, {"--start", error.what()}, line.typedAs("--start"));
  } catch (const StockError& error) {
    return refuse(o, {"--stock", error.what()}, line.typedAs("--stock"));
  } catch (const TemplateError& error) {
    return refuse(o, {"--stock", error.what(), kExitFailure}, line.typedAs("--stock"));
  }
  // The zpl: port sends each label as it finishes; a sheet's labels would wait for the sheet.
  if (o.serve == ServeMode::kZpl && !stock->roll()) {
    return refuse(o, {"--stock", shown(o.stock) + " has " + std::to_string(stock->labelsPerPage()) +
                                     " labels a page; a Zebra printer takes one label at a time: give continuous or "
                                     "a roll's template of one label a page"});
  }

  try {
    if (o.serve) {
      // The port's socket is standard input and output; a port that has gone must end the
      // helper with an error, not a signal.
      std::signal(SIGPIPE, SIG_IGN);
      const Renderer renderer;
      EmulatedPrinter printer(*stock, o.placement, o.model);
      // The stock of a queue's medium, which a cups-pdf: port asks for when no stock was set.
      const StockForMedium stockFor = [&folder](double width, double height) {
        return stockOfPageSize(width, height, folder);
      };
      return servePort(*o.serve, printer, renderer, o.output, STDIN_FILENO, STDOUT_FILENO, o.render, o.zpl, stockFor);
    }
    return render(o, *stock);
  } catch (const RenderError& error) {
    return o.serve ? refuse(o, {"--stock", error.what(), kExitFailure}) : fail(error.what(), kExitFailure);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs out (a stock or a run too large to hold) ends the command with a
  // message, as the label program's commands end, never with an abort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("tagwell-render: out of memory; the command stops here\n", stderr);
    return kExitUsage;
  }
}
