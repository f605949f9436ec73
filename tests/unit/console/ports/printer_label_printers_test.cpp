// Label printers through their own Debian drivers, end to end: the cups-pdf: port prints to a
// queue of the private CUPS server made with the driver's PPD, the driver's filters turn the
// PDF into the printer's own byte stream in a file, and the test decodes that stream and
// finds every character of every label among the dots printed. A character drawn where the
// printer does not print (in its margins) is missing from the dots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/ports/port_settings.h"
#include "console/printer.h"
#include "tests/support/needs.h"
#include "tests/support/poppler.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/console/ports/cups_test_server.h"
#include "tests/unit/console/ports/printed_labels.h"
#include "tests/unit/console/ports/printer_test_support.h"

namespace {

namespace fs = std::filesystem;
using console::Printer;
using cups_testing::finishedJobsOf;
using cups_testing::jobsOf;
using label_printing::PrintedLabel;
using printer_testing::contentsOf;
using printer_testing::environmentOf;
using printer_testing::errorOf;

// ---- The printers ----

// A label printer as Debian's driver makes it: its queue, made with the driver's PPD and the
// address label as its default size, and how its byte stream is read back.
struct LabelPrinter {
  const char* queue;
  const char* ppd;       // the driver's URI of its PPD, or the sample driver's PPD that ppdc makes
  const char* pageSize;  // the PPD's name of the address label
  const char* stock;     // the stock of the queue's medium
  double dpi;            // the PPD's default resolution
  int headDotsBefore;    // the dots of a row before the printable area's first, across the head
  std::vector<PrintedLabel> (*decode)(const std::string&, std::string&);
  const char* needs;     // the driver's filter that must be installed, and its packages
};

void PrintTo(const LabelPrinter& p, std::ostream* out) { *out << p.queue; }

constexpr const char* kZebraPpd = "zebra.ppd";  // of CUPS' sample drivers, made by ppdc
constexpr const char* kSampleDrivers = "/usr/share/cups/drv/sample.drv";

const LabelPrinter kLabelPrinters[] = {
    // The LabelWriter 450: a 2.2 in head. The 4XL: a 4.2 in head, the label at its edge. Both
    // leave the label's leading 16.6 pt unprinted.
    {"lw450", "dymo:0/cups/model/lw450.ppd", "w79h252", "dymo-99010", 300, 0, label_printing::decodeLabelWriter,
     "/usr/lib/cups/filter/raster2dymolw (printer-driver-dymo, cups-filters)"},
    {"lw4xl", "dymo:0/cups/model/lw4xl.ppd", "w79h252", "dymo-99010", 300, 0, label_printing::decodeLabelWriter,
     "/usr/lib/cups/filter/raster2dymolw (printer-driver-dymo, cups-filters)"},
    // The Brother QLs, through foomatic-rip and Ghostscript: their printable area of the 29 x 90
    // mm label is "4.32 8.40 77.68 246.60"; of a raster line's 720 dots, read from the label's
    // left edge as the decoder turns them, 408 come before the area's 306 and six after.
    {"ql570", "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd", "29x90mm", "brother-dk-1201", 300, 408,
     label_printing::decodeBrotherQl,
     "/usr/lib/cups/filter/rastertoptch (printer-driver-ptouch, cups-filters, ghostscript)"},
    {"ql800", "ptouch:0/ppd/ptouch-driver/Brother-QL-800-ptouch-ql.ppd", "29x90mm", "brother-dk-1201", 300, 408,
     label_printing::decodeBrotherQl,
     "/usr/lib/cups/filter/rastertoptch (printer-driver-ptouch, cups-filters, ghostscript)"},
    // CUPS' own Zebra driver prints the whole page. Its queue lists A4 and A5 as the media ready
    // (media-ready) beside its default, the label: the stock is the label's.
    {"zebra", kZebraPpd, "w252h72", "continuous", 203, 0, label_printing::decodeZebraStoredGraphics,
     "/usr/lib/cups/filter/rastertolabel (cups, cups-ppdc)"},
};

// Why the printer cannot be tested here; empty when it can.
std::string whyNoPrinter(const LabelPrinter& p) {
  const std::string needs = p.needs;
  if (!fs::exists(needs.substr(0, needs.find(' ')))) return "the driver is not installed: " + needs;
  if (!fs::exists("/usr/lib/cups/filter/pdftoraster")) {
    return "pdftoraster is not installed (Debian package cups-filters-core-drivers)";
  }
  if (p.ppd == std::string(kZebraPpd)) {
    return fs::exists(kSampleDrivers) && ::access("/usr/bin/ppdc", X_OK) == 0
               ? ""
               : "ppdc and CUPS' sample drivers are not installed (Debian package cups-ppdc)";
  }
  const std::size_t open = needs.find('(');
  return cups_testing::whyNoDriver(p.ppd, needs.substr(open + 1, needs.size() - open - 2).c_str());
}

// A label printer's PPD of the test's own, whose one filter passes the PDF on: the start of
// it, and the address label with the printable area given.
constexpr const char* kOwnPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LABEL.PPD"
*Manufacturer: "TAGWELL"
*Product: "(TAGWELL test label printer)"
*ModelName: "TAGWELL test label printer"
*ShortNickName: "TAGWELL test label printer"
*NickName: "TAGWELL test label printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "application/pdf 0 -"
)PPD";
std::string addressLabelIn(const char* imageableArea) {
  return std::string("*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: w79h252\n") +
         "*PageSize w79h252/Address: \"\"\n*CloseUI: *PageSize\n*DefaultImageableArea: w79h252\n" +
         "*ImageableArea w79h252/Address: \"" + imageableArea + "\"\n*DefaultPaperDimension: w79h252\n" +
         "*PaperDimension w79h252/Address: \"78.96 252.00\"\n";
}

// The queues of the bad cases, with PPDs of the test's own in `folder`: one with no sizes at
// all, one whose printable area of the address label is turned inside out (its margins
// overlap).
constexpr const char* kNoSizesQueue = "nosizes";
constexpr const char* kNoRoomQueue = "noroom";
constexpr const char* kOddSizeQueue = "oddsize";  // its one label, 79 x 200 pt, is no stock's

std::vector<std::string> queuesToMake(const fs::path& folder) {
  std::vector<std::string> queues;
  for (const LabelPrinter& p : kLabelPrinters) {
    if (!whyNoPrinter(p).empty()) continue;
    const std::string size = std::string("PageSize=") + p.pageSize;
    if (p.ppd != std::string(kZebraPpd)) {
      queues.push_back(cups_testing::driverQueue(p.queue, p.ppd, {size}));
    } else if (poppler::run("ppdc -d " + poppler::shellQuoted(folder.string()) + " " + kSampleDrivers).status == 0) {
      queues.push_back(std::string(p.queue) + ":ppd=" + (folder / kZebraPpd).string() + "+" + size);
    }
  }
  std::ofstream(folder / "nosizes.ppd") << kOwnPpd;
  std::ofstream(folder / "noroom.ppd") << kOwnPpd << addressLabelIn("40 130 39 129");
  queues.push_back(std::string(kNoSizesQueue) + ":ppd=" + (folder / "nosizes.ppd").string());
  queues.push_back(std::string(kNoRoomQueue) + ":ppd=" + (folder / "noroom.ppd").string());
  std::string odd = kOwnPpd + addressLabelIn("4 4 75 190");
  for (const char* from : {"w79h252", "78.96 252.00"}) {
    for (std::size_t at = odd.find(from); at != std::string::npos; at = odd.find(from)) {
      odd.replace(at, std::string(from).size(), from[0] == 'w' ? "w79h200" : "78.96 200.00");
    }
  }
  std::ofstream(folder / "oddsize.ppd") << odd;
  queues.push_back(std::string(kOddSizeQueue) + ":ppd=" + (folder / "oddsize.ppd").string());
  return queues;
}

const testing_support::TemporaryFolder& ppdFolder() {
  static const testing_support::TemporaryFolder folder;
  return folder;
}

cups_testing::CupsTestServer& server() {
  static cups_testing::CupsTestServer s(queuesToMake(ppdFolder().path()));
  return s;
}

// The server of every test here, its queues made once for all of them.
class LabelQueues {
 public:
  // Empty when the server runs; otherwise why it cannot.
  static const std::string& whyNot() {
    static const std::string why = [] {
      if (!fs::exists("/usr/sbin/cupsd")) return std::string("cupsd is not installed (Debian package cups-daemon)");
      if (::geteuid() != 0) return std::string("a private cupsd runs its filters only for root");
      return std::string();
    }();
    return why;
  }
  static const std::string& started() {
    static const std::string failed = [] {
      startedOnce_ = true;
      return server().start();
    }();
    return failed;
  }
  static bool startedOnce() { return startedOnce_; }

 private:
  static inline bool startedOnce_ = false;
};

// Stops the server when every test has run, if one of them started it.
class StopsTheServer : public testing::Environment {
 public:
  void TearDown() override {
    if (LabelQueues::startedOnce()) server().stop();
  }
};
[[maybe_unused]] testing::Environment* const kStopsTheServer = testing::AddGlobalTestEnvironment(new StopsTheServer);

class LabelQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!LabelQueues::whyNot().empty()) TAGWELL_NEEDS(LabelQueues::whyNot());
    if (!LabelQueues::started().empty()) FAIL() << LabelQueues::started();
  }

  static Printer printerFor(const std::string& queue, printer_testing::Variables more = {}) {
    more.emplace("TAGWELL_LPT1", "cups-pdf:" + queue);
    more.emplace("TAGWELL_LPT_TIMEOUT", "30");
    more.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
    return Printer(std::move(console::openPrinterPorts(environmentOf(more)).ports[0]));
  }

  // The job's end waited for: its reports, the PDF the queue took, the labels printed and
  // where the printer's first dot lies on the PDF's page.
  struct Printed {
    std::vector<std::string> reports;
    std::string pdf;
    std::vector<PrintedLabel> labels;
    std::string decodeError;
    label_printing::DotPlacement placed;
    std::optional<label_printing::PpdArea> area;  // of the label in the driver's PPD
  };
  static Printed endAndRead(Printer& printer, const LabelPrinter& p) {
    const int before = jobsOf(p.queue, 0).newest;
    printer.endJob();
    Printed printed;
    printed.reports = printer.takeReports();
    EXPECT_EQ(printer.takeJobFailure().status, 0) << "the job failed";
    const cups_testing::JobCount jobs = finishedJobsOf(p.queue, before, std::chrono::seconds(90));
    EXPECT_EQ(jobs.completed, 1) << "the driver's job did not complete";
    printed.pdf = server().recordedPdfOf(p.queue).string();
    printed.labels = p.decode(contentsOf(server().outputOf(p.queue)), printed.decodeError);
    // The driver prints its printable area: its first dot is the area's top left corner.
    printed.area = label_printing::imageableArea(server().driverPpdOf(p.queue).string(), p.pageSize);
    EXPECT_TRUE(printed.area.has_value()) << "the PPD has no printable area of " << p.pageSize;
    if (printed.area) printed.placed = {printed.area->left - p.headDotsBefore * 72 / p.dpi, printed.area->top, p.dpi};
    return printed;
  }
};

const std::vector<std::vector<std::string>> kAddresses = {
    {"JOHN Q PUBLIC", "2300 WASHINGTON BLVD APT 23", "SPRINGFIELD IL 62704", "UNITED STATES"},
    // 36 characters: narrowed to fit the printable length of the label.
    {"Wanda Ybarra-Quill", "BUILDING 7 SUITE 1450 RIVERSIDE PARK", "P.O. Box 77", "Ogden UT 84401"},
};

void printLabels(Printer& printer, const std::vector<std::vector<std::string>>& labels) {
  for (const std::vector<std::string>& lines : labels) {
    printer.startLabel();
    for (std::size_t i = 0; i < 6; ++i) {
      printer.printText(i < lines.size() ? lines[i] : "");
      printer.endLine();
    }
  }
}

// The characters of a label's lines, blanks left out, as the PDF's words hold them.
std::string charactersOf(const std::vector<std::string>& lines) {
  std::string characters;
  for (const std::string& line : lines) {
    for (const char c : line) characters += c == ' ' ? "" : std::string(1, c);
  }
  return characters;
}

// The characters the check found missing, each as "C of WORD".
std::vector<std::string> namesOf(const std::vector<label_printing::Missing>& missing) {
  std::vector<std::string> names;
  for (const label_printing::Missing& m : missing) names.push_back(m.word.substr(m.index, 1) + " of " + m.word);
  return names;
}

// The first `count` characters of every line, each as "C of WORD", in the order printed.
std::vector<std::string> firstCharactersOf(const std::vector<std::string>& lines, std::size_t count) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    const std::string word = line.substr(0, line.find(' '));
    for (std::size_t i = 0; i < count; ++i) names.push_back(word.substr(i, 1) + " of " + word);
  }
  return names;
}

class LabelPrinterTest : public LabelQueueTest, public testing::WithParamInterface<LabelPrinter> {
 protected:
  void SetUp() override {
    LabelQueueTest::SetUp();
    if (const std::string why = whyNoPrinter(GetParam()); !why.empty()) TAGWELL_NEEDS(why);
  }
};


// Every character of every label is printed inside the driver's printable area, with the
// queue's margins alone: the stock is the one of the queue's medium, and the text starts past
// what the printer leaves unprinted at the label's edges.
TEST_P(LabelPrinterTest, EveryCharacterOfEveryLabelIsAmongTheDotsTheDriverPrints) {
  const LabelPrinter& p = GetParam();
  Printer printer = printerFor(p.queue);
  printLabels(printer, kAddresses);
  const Printed printed = endAndRead(printer, p);

  const std::optional<poppler::Info> info = poppler::info(printed.pdf);
  ASSERT_TRUE(info.has_value()) << "the queue took no PDF";
  const std::string medium = "taken from the CUPS queue " + std::string(p.queue) + "'s medium of ";
  const std::string stock = std::string("stock ") + p.stock + " ";
  EXPECT_THAT(printed.reports,
              testing::Contains(testing::AllOf(testing::StartsWith(stock), testing::HasSubstr(medium))));
  EXPECT_THAT(info->keywords, testing::StartsWith(stock));
  EXPECT_EQ(info->pages, 2);
  ASSERT_TRUE(printed.area.has_value());
  const std::string margins = "every glyph drawn inside the margins of the CUPS queue " + std::string(p.queue);
  if (printed.area->left > 0 || printed.area->top > 0) {
    EXPECT_THAT(printed.reports, testing::Contains(testing::StartsWith(margins)));
  } else {
    EXPECT_THAT(printed.reports, testing::Not(testing::Contains(testing::HasSubstr("margins"))));
  }
  // The page is the queue's label.
  double width = 0, height = 0;
  ASSERT_EQ(std::sscanf(info->pageSize.c_str(), "%lf x %lf", &width, &height), 2) << info->pageSize;
  EXPECT_NEAR(width, printed.area->width, 1.5);
  EXPECT_NEAR(height, printed.area->height, 1.5);

  // Every character is in the PDF as printed.
  const std::vector<poppler::Word> words = poppler::words(printed.pdf);
  for (int page = 0; page < 2; ++page) {
    std::string text;
    for (const poppler::Word& w : words) text += w.page == page ? w.text : "";
    EXPECT_EQ(text, charactersOf(kAddresses[static_cast<std::size_t>(page)])) << "page " << page;
  }

  ASSERT_EQ(printed.decodeError, "");
  ASSERT_EQ(printed.labels.size(), 2u) << "a label a page";
  for (int page = 0; page < 2; ++page) {
    const PrintedLabel& label = printed.labels[static_cast<std::size_t>(page)];
    EXPECT_THAT(namesOf(label_printing::charactersNotPrinted(words, page, label, printed.placed)), testing::IsEmpty())
        << "not printed on page " << page;

    // The same check on the label cut where its lines start, most of a character in: it finds
    // the first character of every line missing.
    const PrintedLabel cut = label_printing::cutAtLineStarts(label, words, page, printed.placed);
    EXPECT_THAT(namesOf(label_printing::charactersNotPrinted(words, page, cut, printed.placed)),
                testing::IsSupersetOf(firstCharactersOf(kAddresses[static_cast<std::size_t>(page)], 1)))
        << "page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LabelPrinterTest, testing::ValuesIn(kLabelPrinters),
                         [](const testing::TestParamInfo<LabelPrinter>& info) {
                           return std::string(info.param.queue);
                         });

// The labels printed with the margins set to none by hand, as TAGWELL printed before it asked
// the queue: the driver leaves out the first characters of every line, as many as its margin
// at the label's leading edge covers.
struct NoMargins {
  const LabelPrinter& printer;
  std::size_t labels;       // of kAddresses
  std::size_t lostAtStart;  // of every line
};

void PrintTo(const NoMargins& c, std::ostream* out) { *out << c.printer.queue; }

const NoMargins kNoMargins[] = {
    {kLabelPrinters[0], 2, 2},  // 16.6 pt unprinted, the text drawn from 4.5 pt: two of pica's 7.2 pt
    {kLabelPrinters[1], 2, 2},
    // 8.4 pt unprinted: one character. (The narrowed line of the second label would lose its
    // last one too, at the label's other end.)
    {kLabelPrinters[2], 1, 1},
};

class MarginsSetToNoneTest : public LabelQueueTest, public testing::WithParamInterface<NoMargins> {
 protected:
  void SetUp() override {
    LabelQueueTest::SetUp();
    if (const std::string why = whyNoPrinter(GetParam().printer); !why.empty()) TAGWELL_NEEDS(why);
  }
};

TEST_P(MarginsSetToNoneTest, LoseTheFirstCharactersOfEveryLine) {
  const NoMargins& c = GetParam();
  const LabelPrinter& p = c.printer;
  const std::vector<std::vector<std::string>> labels(kAddresses.begin(),
                                                     kAddresses.begin() + static_cast<std::ptrdiff_t>(c.labels));
  Printer printer = printerFor(p.queue, {{"TAGWELL_STOCK", p.stock}, {"TAGWELL_STOCK_MARGINS", "0pt"}});
  printLabels(printer, labels);
  const Printed printed = endAndRead(printer, p);
  EXPECT_THAT(printed.reports, testing::Not(testing::Contains(testing::HasSubstr("margins"))));
  ASSERT_EQ(printed.decodeError, "");
  ASSERT_EQ(printed.labels.size(), labels.size());
  const std::vector<poppler::Word> words = poppler::words(printed.pdf);
  for (std::size_t page = 0; page < labels.size(); ++page) {
    EXPECT_EQ(namesOf(label_printing::charactersNotPrinted(words, static_cast<int>(page), printed.labels[page],
                                                            printed.placed)),
              firstCharactersOf(labels[page], c.lostAtStart))
        << "page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, MarginsSetToNoneTest, testing::ValuesIn(kNoMargins),
                         [](const testing::TestParamInfo<NoMargins>& info) {
                           return std::string(info.param.printer.queue);
                         });

// ---- What a label printer's queue cannot do ----

struct BadQueue {
  const char* queue;
  printer_testing::Variables variables;
  const char* told;  // the cause, in part
};

class BadLabelQueueTest : public LabelQueueTest {};

// A queue whose PPD has no sizes gives no stock, and one whose margins overlap leaves no room:
// the first byte of the job is a device fault with a cause that says so, and no job is sent.
TEST_F(BadLabelQueueTest, IsADeviceFaultAtTheFirstByteThatSaysWhy) {
  const BadQueue cases[] = {
      {kNoSizesQueue, {}, "the CUPS queue nosizes names no medium it has loaded or takes by default"},
      {kNoRoomQueue, {}, "the margins of the CUPS queue noroom (43.39 mm at the top, 14.10 mm at the right, "
                         "45.86 mm at the bottom and 14.11 mm at the left) leave nothing of the stock's page"},
      {kNoRoomQueue, {{"TAGWELL_STOCK", "dymo-99010"}}, "the margins of the CUPS queue noroom ("},
  };
  for (const BadQueue& c : cases) {
    SCOPED_TRACE(c.queue);
    const int before = jobsOf(c.queue, 0).newest;
    Printer printer = printerFor(c.queue, c.variables);
    EXPECT_EQ(errorOf([&] { printer.printText("JOHN Q PUBLIC"); }), 25);
    EXPECT_THAT(printer.takeFailureCause(), testing::HasSubstr(c.told));
    printer.endJob();
    EXPECT_EQ(jobsOf(c.queue, before).newest, before) << "a job was sent";
  }
}

// A queue's label that no stock is of gives none: the default stock stays, and the report
// says so.
TEST_F(BadLabelQueueTest, AMediumOfNoStocksSizeLeavesTheDefaultStockAndSaysSo) {
  Printer printer = printerFor(kOddSizeQueue);
  printer.printText("JOHN Q PUBLIC");
  printer.endLine();
  printer.endJob();
  EXPECT_THAT(printer.takeReports(),
              testing::Contains("no stock taken from the CUPS queue oddsize's medium of 27.86 x 70.56 mm (no label "
                                "stock is of its size); printing on continuous"));
}

}  // namespace
