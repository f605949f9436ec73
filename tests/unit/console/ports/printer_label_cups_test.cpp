// Thermal label printers through CUPS, end to end: the cups-pdf: port prints on queues with
// Debian's own drivers in a CUPS server of the test's own, whose file:// device keeps the
// printer's own byte stream; the test decodes that stream (the Brother QL's raster lines, the
// Zebra's stored graphics) and finds every character of every label inside the printed label,
// beside the PDF of the same labels read with poppler-utils (the words' boxes, and the page
// drawn at the printer's dots to register the two pictures).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/printer.h"
#include "console/ports/port_settings.h"
#include "tests/support/needs.h"
#include "tests/support/poppler.h"
#include "tests/support/zpl_decoder.h"
#include "tests/unit/console/ports/printer_test_support.h"

namespace {

namespace fs = std::filesystem;
using console::Printer;
using printer_testing::contentsOf;
using printer_testing::environmentOf;

const fs::path kServerScript = fs::path(TAGWELL_SOURCE_DIR) / "tools/cups-test-server";

// A picture of dots, true black, rows from the top.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<bool> dots;
  bool black(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && dots[static_cast<std::size_t>(y) * width + x];
  }
  void set(int x, int y) { dots[static_cast<std::size_t>(y) * width + x] = true; }
};

Bitmap blank(int width, int height) { return {width, height, std::vector<bool>(static_cast<std::size_t>(width) * height)}; }

// ---- The printers' own byte streams ----

// CUPS' Zebra driver: a graphic stored a page, the page's picture as drawn, printed by the
// format after it. That format turns the whole label around (^POI), which leaves each
// character where it is on the label.
std::vector<Bitmap> zebraPages(const std::string& stream, std::string& fault) {
  std::vector<Bitmap> pages;
  for (const zpl_reading::StoredGraphic& g : zpl_reading::storedGraphicsOf(stream, fault)) {
    Bitmap page = blank(g.dots.width, static_cast<int>(g.dots.rows.size()));
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) {
        if (g.dots.black(x, y)) page.set(x, y);
      }
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

// One raster line of a Brother QL, packed as TIFF's PackBits when the stream says so (M 2).
std::vector<unsigned char> unpacked(const std::string& data, bool packed) {
  if (!packed) return {data.begin(), data.end()};
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < data.size();) {
    const auto n = static_cast<signed char>(data[i++]);
    if (n >= 0) {
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i) + n + 1);
      i += static_cast<std::size_t>(n) + 1;
    } else if (n != -128) {
      out.insert(out.end(), static_cast<std::size_t>(1 - n), static_cast<unsigned char>(data[i++]));
    }
  }
  return out;
}

// The bytes after ESC i and its letter; -1 for a letter not known here.
int escILength(char letter) {
  switch (letter) {
    case 'M': case 'K': case 'a': case 'A': case '!': return 1;
    case 'd': return 2;
    case 'z': return 10;
    default: return -1;
  }
}

// The Brother QL raster stream: a run of zeros, ESC @, the ESC i commands (M mode, K
// expanded mode, d margin, z print information, a raster mode, A cut each, ! status
// notices), M compression;
// then a raster line each 'g' 0 n and n bytes (or 'Z', a blank line), a page ended by FF
// (print) or SUB (print, the last). A line's first dot is the head's first pin, which prints
// at the label's right edge as it comes out: the line is read back to front.
std::vector<Bitmap> brotherPages(const std::string& s, std::string& fault) {
  std::vector<Bitmap> pages;
  std::vector<std::vector<unsigned char>> lines;
  bool packed = false;
  const auto endPage = [&] {
    const int width = lines.empty() ? 0 : static_cast<int>(lines.front().size() * 8);
    Bitmap page = blank(width, static_cast<int>(lines.size()));
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < width && x / 8 < static_cast<int>(lines[y].size()); ++x) {
        if ((lines[y][x / 8] >> (7 - x % 8)) & 1) page.set(width - 1 - x, y);
      }
    }
    pages.push_back(std::move(page));
    lines.clear();
  };
  std::size_t i = 0;
  while (i < s.size() && s[i] == '\0') ++i;
  while (i < s.size() && fault.empty()) {
    const char c = s[i];
    if (c == '\x1b' && i + 1 < s.size() && s[i + 1] == '@') {
      i += 2;
    } else if (c == '\x1b' && i + 2 < s.size() && s[i + 1] == 'i') {
      const int length = escILength(s[i + 2]);
      if (length < 0) fault = std::string("an unknown command ESC i ") + s[i + 2];
      i += 3 + static_cast<std::size_t>(std::max(length, 0));
    } else if (c == 'M' && i + 1 < s.size()) {
      packed = s[i + 1] == '\x02';
      i += 2;
    } else if (c == 'g' && i + 2 < s.size()) {
      const auto n = static_cast<unsigned char>(s[i + 2]);
      lines.push_back(unpacked(s.substr(i + 3, n), packed));
      i += 3 + n;
    } else if (c == 'Z') {
      lines.emplace_back(lines.empty() ? 0 : lines.front().size(), 0);
      ++i;
    } else if (c == '\x0c' || c == '\x1a') {
      endPage();
      ++i;
    } else {
      fault = "an unknown byte " + std::to_string(static_cast<unsigned char>(c)) + " at " + std::to_string(i);
    }
  }
  return pages;
}

// ---- The PDF of the same labels ----

// The page of the PDF drawn by poppler at `dpi`, black and white.
Bitmap popplerPage(const std::string& pdf, int page, int dpi) {
  const poppler::CommandRun r = poppler::run("pdftoppm -mono -r " + std::to_string(dpi) + " -f " +
                                             std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " " +
                                             poppler::shellQuoted(pdf));
  std::istringstream in(r.output);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  in.get();
  Bitmap bitmap = blank(width, height);
  const int rowBytes = (width + 7) / 8;
  std::string row(static_cast<std::size_t>(rowBytes), '\0');
  for (int y = 0; magic == "P4" && y < height && in.read(row.data(), rowBytes); ++y) {
    for (int x = 0; x < width; ++x) {
      if ((static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1) bitmap.set(x, y);
    }
  }
  return bitmap;
}

struct Shift {
  int dx = 0;
  int dy = 0;
};

// Where the printed picture holds the PDF's: the shift that puts most of the PDF's ink on
// the printer's (a driver prints from its printable area's corner, which is its own).
Shift registration(const Bitmap& pdf, const Bitmap& printed) {
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < pdf.height; ++y) {
    for (int x = 0; x < pdf.width; ++x) {
      if (pdf.black(x, y)) ink.emplace_back(x, y);
    }
  }
  const auto score = [&](int dx, int dy, std::size_t step) {
    std::size_t hits = 0;
    for (std::size_t i = 0; i < ink.size(); i += step) hits += printed.black(ink[i].first + dx, ink[i].second + dy);
    return hits;
  };
  Shift best;
  std::size_t bestScore = 0;
  // Coarse first, on every 13th dot of ink: a driver's printable area starts within an eighth
  // of the page's length, anywhere across its head.
  for (int dy = -pdf.height / 8; dy <= pdf.height / 8; dy += 2) {
    for (int dx = -pdf.width; dx <= printed.width; dx += 2) {
      if (const std::size_t s = score(dx, dy, 13); s > bestScore) {
        bestScore = s;
        best = {dx, dy};
      }
    }
  }
  const Shift coarse = best;
  bestScore = score(best.dx, best.dy, 1);
  for (int dy = coarse.dy - 2; dy <= coarse.dy + 2; ++dy) {
    for (int dx = coarse.dx - 2; dx <= coarse.dx + 2; ++dx) {
      if (const std::size_t s = score(dx, dy, 1); s > bestScore) {
        bestScore = s;
        best = {dx, dy};
      }
    }
  }
  return best;
}

// ---- The queues ----

struct LabelPrinter {
  const char* name;      // the queue
  const char* ppd;       // the shell command that writes its PPD to standard output
  const char* stock;     // TAGWELL_STOCK: a label of the size the queue takes
  const char* offset;    // TAGWELL_STOCK_OFFSET, or empty
  int dpi;               // the driver's default resolution
  std::vector<Bitmap> (*decode)(const std::string&, std::string&);
  const char* needs;     // a file the driver needs, and its package
};

void PrintTo(const LabelPrinter& p, std::ostream* out) { *out << p.name; }

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LabelPrinterServer {
 public:
  // Empty when the server runs; otherwise why not.
  static std::string start() {
    std::string pattern = "/var/tmp/tagwell-labels-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a folder under /var/tmp";
    dir_ = pattern;
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = printer_testing::freeLoopbackPort();
      if (run(script("start") + " " + std::to_string(::getpid()) + " tagwell >/dev/null 2>&1") == 0) {
        address_ = "127.0.0.1:" + std::to_string(port_);
        ::setenv("CUPS_SERVER", address_.c_str(), 1);
        return "";
      }
    }
    return "the CUPS server of the tests did not start";
  }
  static void stop() {
    if (!dir_.empty()) run(script("stop") + " >/dev/null 2>&1");
    dir_.clear();
  }
  // Adds the queue with its driver's PPD and a file:// device; empty, or why not.
  static std::string addQueue(const LabelPrinter& p) {
    const fs::path ppd = dir_ / (std::string(p.name) + ".ppd");
    if (run("(" + std::string(p.ppd) + ") > " + poppler::shellQuoted(ppd.string()) + " 2>/dev/null") != 0) {
      return std::string("the PPD could not be made: ") + p.ppd;
    }
    const std::string command = "lpadmin -h " + address_ + " -p " + p.name + " -E -v file://" + outputOf(p.name).string() +
                                " -P " + poppler::shellQuoted(ppd.string()) + " 2>&1 | grep -v deprecated >&2";
    run(command);
    return run("lpstat -h " + address_ + " -v " + p.name + " >/dev/null 2>&1") == 0 ? "" : "lpadmin did not add it";
  }
  static fs::path outputOf(const std::string& queue) { return dir_ / (queue + ".prn"); }
  static const fs::path& dir() { return dir_; }
  // Waits until the queue has no job left unfinished and its output is there (a guard of a
  // minute: Ghostscript takes a while on a loaded machine).
  static bool jobsDone(const std::string& queue) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < guard) {
      const poppler::CommandRun r = poppler::run("lpstat -h " + address_ + " -o " + queue);
      if (r.status == 0 && r.output.empty() && fs::exists(outputOf(queue)) && fs::file_size(outputOf(queue)) > 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static std::string script(const std::string& action) {
    return poppler::shellQuoted(kServerScript.string()) + " " + action + " " + dir_.string() + " " + std::to_string(port_);
  }
  static inline fs::path dir_;
  static inline int port_ = 0;
  static inline std::string address_;
};

class LabelPrinterTest : public testing::TestWithParam<LabelPrinter> {
 public:
  static void SetUpTestSuite() {
    failed_.clear();
    if (::geteuid() == 0 && fs::exists("/usr/sbin/cupsd")) failed_ = LabelPrinterServer::start();
  }
  static void TearDownTestSuite() { LabelPrinterServer::stop(); }

 protected:
  void SetUp() override {
    if (!fs::exists("/usr/sbin/cupsd")) TAGWELL_NEEDS("cupsd is not installed (Debian package cups-daemon)");
    if (::geteuid() != 0) TAGWELL_NEEDS("a private cupsd runs its filters only for root");
    const std::string needs = GetParam().needs;
    if (!fs::exists(needs.substr(0, needs.find(' ')))) TAGWELL_NEEDS("the driver is not installed: " << needs);
    ASSERT_EQ(failed_, "");
  }

 private:
  static inline std::string failed_;
};

const std::vector<std::vector<std::string>> kLabels = {
    {"JOHN Q. PUBLIC", "1234 ELM STREET APT 5B", "SPRINGFIELD IL 62701", "UNITED STATES"},
    {"Wanda Ybarra-Quill", "P.O. Box 77", "Ogden UT 84401", "(801) 555-0199"}};

// The labels as the print run sends them, through the printer and as a stream.
std::string printLabels(Printer& printer) {
  std::string stream;
  for (const std::vector<std::string>& label : kLabels) {
    printer.startLabel();
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string line = i < label.size() ? label[i] : "";
      printer.printText(console::Text(line.begin(), line.end()));
      printer.endLine();
      stream += line + "\r\n";
    }
  }
  printer.endJob();
  return stream;
}

TEST_P(LabelPrinterTest, EveryCharacterOfEveryLabelIsOnThePrintedLabel) {
  const LabelPrinter& p = GetParam();
  ASSERT_EQ(LabelPrinterServer::addQueue(p), "");
  printer_testing::Variables variables{{"TAGWELL_LPT1", std::string("cups-pdf:") + p.name},
                                       {"TAGWELL_STOCK", p.stock},
                                       {"TAGWELL_RENDER", TAGWELL_RENDER_BINARY},
                                       {"TAGWELL_LPT_TIMEOUT", "30"}};
  std::string offsetOption;
  if (*p.offset != '\0') {
    variables.emplace("TAGWELL_STOCK_OFFSET", p.offset);
    offsetOption = std::string(" --offset=") + p.offset;
  }
  std::string stream;
  {
    console::PrinterSetup setup = console::openPrinterPorts(environmentOf(variables));
    Printer printer(std::move(setup.ports[0]));
    stream = printLabels(printer);
    EXPECT_EQ(printer.takeJobFailure().status, 0);
  }
  ASSERT_TRUE(LabelPrinterServer::jobsDone(p.name)) << "the job was not printed within a minute";

  // The PDF of the same stream, drawn by the helper as a command. Under the sanitizers the
  // leak fontconfig makes once a process (see render_test.cpp) is not this test's to find.
  const fs::path streamFile = LabelPrinterServer::dir() / (std::string(p.name) + ".stream");
  const fs::path pdf = LabelPrinterServer::dir() / (std::string(p.name) + ".pdf");
  std::ofstream(streamFile, std::ios::binary) << stream;
  ASSERT_EQ(run("ASAN_OPTIONS=detect_leaks=0 " + poppler::shellQuoted(TAGWELL_RENDER_BINARY) + " --stock=" + p.stock + offsetOption + " -o " +
                poppler::shellQuoted(pdf.string()) + " " + poppler::shellQuoted(streamFile.string())),
            0);
  const std::vector<poppler::Word> words = poppler::words(pdf.string());

  std::string fault;
  const std::vector<Bitmap> printed = p.decode(contentsOf(LabelPrinterServer::outputOf(p.name)), fault);
  ASSERT_EQ(fault, "");
  ASSERT_EQ(printed.size(), kLabels.size()) << "a page a label";
  const double dotsPerPoint = p.dpi / 72.0;
  for (std::size_t page = 0; page < printed.size(); ++page) {
    const Bitmap reference = popplerPage(pdf.string(), static_cast<int>(page), p.dpi);
    ASSERT_GT(reference.width, 0) << "pdftoppm drew no page";
    const Shift shift = registration(reference, printed[page]);
    std::size_t characters = 0;
    for (const poppler::Word& w : words) {
      if (w.page != static_cast<int>(page)) continue;
      // The characters of a word share its box evenly: the face is monospace. A turned
      // label's words run down the page.
      const bool down = (w.yMax - w.yMin) > (w.xMax - w.xMin) && w.text.size() > 1;
      const std::size_t count = w.text.size();
      for (std::size_t c = 0; c < count; ++c) {
        double left = w.xMin, right = w.xMax, top = w.yMin, bottom = w.yMax;
        if (down) {
          top = w.yMin + (w.yMax - w.yMin) * static_cast<double>(c) / count;
          bottom = w.yMin + (w.yMax - w.yMin) * static_cast<double>(c + 1) / count;
        } else {
          left = w.xMin + (w.xMax - w.xMin) * static_cast<double>(c) / count;
          right = w.xMin + (w.xMax - w.xMin) * static_cast<double>(c + 1) / count;
        }
        std::size_t inkThere = 0, inkPrinted = 0;
        for (int y = static_cast<int>(top * dotsPerPoint); y < static_cast<int>(bottom * dotsPerPoint); ++y) {
          for (int x = static_cast<int>(left * dotsPerPoint); x < static_cast<int>(right * dotsPerPoint); ++x) {
            if (!reference.black(x, y)) continue;
            ++inkThere;
            inkPrinted += printed[page].black(x + shift.dx, y + shift.dy) ? 1 : 0;
          }
        }
        if (inkThere == 0) continue;  // punctuation too small to hold a dot of the PDF's picture
        ++characters;
        EXPECT_GE(inkPrinted * 2, inkThere)
            << "'" << w.text[c] << "' of \"" << w.text << "\" on label " << page + 1 << " is not on the printed label ("
            << inkPrinted << " of its " << inkThere << " dots)";
      }
    }
    std::size_t expected = 0;
    for (const std::string& line : kLabels[page]) expected += static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char ch) { return ch != ' '; }));
    EXPECT_GE(characters + 4, expected) << "the characters of label " << page + 1 << " found in the PDF";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, LabelPrinterTest,
    testing::Values(
        // The QL leaves 8.4 pt at the label's leading edge and 4.3 pt at its sides unprinted
        // (its PPD's ImageableArea "4.32 8.40 77.68 246.60"): until the queue's margins are
        // read, the calibration offset moves the text 10 pt along the label and 6 pt in from
        // the side of its first line. Without it the first character of every line and the
        // tops of the first line's capitals are lost.
        LabelPrinter{"ql570", "/usr/lib/cups/driver/ptouch cat ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd",
                     "brother-dk-1201", "-6pt,10pt", 300, brotherPages,
                     "/usr/lib/cups/filter/rastertoptch (printer-driver-ptouch; foomatic-rip of cups-filters, ghostscript)"},
        LabelPrinter{"ql800", "/usr/lib/cups/driver/ptouch cat ptouch:0/ppd/ptouch-driver/Brother-QL-800-ptouch-ql.ppd",
                     "brother-dk-1201", "-6pt,10pt", 300, brotherPages,
                     "/usr/lib/cups/filter/rastertoptch (printer-driver-ptouch; foomatic-rip of cups-filters, ghostscript)"},
        // CUPS' own Zebra driver prints the whole page.
        LabelPrinter{"zebra", "d=$(mktemp -d) && ppdc -d \"$d\" /usr/share/cups/drv/sample.drv && cat \"$d/zebra.ppd\"; s=$?; "
                     "rm -rf \"$d\"; exit $s", "continuous",
                     "", 203, zebraPages, "/usr/lib/cups/filter/rastertolabel (cups, cups-ppdc)"}),
    [](const testing::TestParamInfo<LabelPrinter>& info) { return std::string(info.param.name); });

}  // namespace
