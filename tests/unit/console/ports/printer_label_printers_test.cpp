// Label printers through their own Debian drivers, end to end: the cups-pdf: port prints to a
// queue of the private CUPS server made with the driver's PPD, the driver's filters turn the
// PDF into the printer's own byte stream in a file, and the test decodes that stream and
// finds every character of every label among the dots printed. A character drawn where the
// printer does not print (in its margins) is missing from the dots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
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

// ---- The Dymo LabelWriter's byte stream ----

// The labels of a LabelWriter's stream: ESC B n sets the dot tab (n blank bytes before each
// row's data), ESC D n the bytes of a row; SYN and n bytes is a row as bits (the first dot in
// bit 7), ETB and run lengths a row compressed (bit 7 black, the low bits the run's length
// less one, until the row's dots are all given); ESC f 1 n skips n blank rows; ESC G ends a
// label and feeds to the next, ESC E ends the last. ESC L and ESC Q take two bytes, every
// other ESC command none. Anything else is no LabelWriter stream: `error` says where.
std::vector<PrintedLabel> decodeLabelWriter(const std::string& stream, std::string& error) {
  std::vector<PrintedLabel> labels;
  PrintedLabel label;
  std::size_t tab = 0, width = 0;
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) -> unsigned {
    return at < stream.size() ? static_cast<unsigned char>(stream[at]) : 0u;
  };
  const auto fail = [&](const char* what) {
    error = std::string(what) + " at byte " + std::to_string(i);
    return std::vector<PrintedLabel>{};
  };
  while (i < stream.size()) {
    const unsigned b = byte(i);
    if (b == 0x1b) {
      const unsigned c = byte(i + 1);
      i += 2;
      if (c == 'B' || c == 'D') {
        (c == 'B' ? tab : width) = byte(i);
        ++i;
      } else if (c == 'L' || c == 'Q') {
        i += 2;
      } else if (c == 'f') {
        label.rows.insert(label.rows.end(), byte(i + 1), std::vector<bool>{});
        i += 2;
      } else if ((c == 'G' || c == 'E') && !label.rows.empty()) {
        labels.push_back(std::move(label));
        label = {};
      }
    } else if (b == 0x16) {
      if (i + 1 + width > stream.size()) return fail("a row cut off");
      std::vector<bool> row(tab * 8, false);
      for (std::size_t k = 0; k < width; ++k) {
        for (int bit = 7; bit >= 0; --bit) row.push_back(((byte(i + 1 + k) >> bit) & 1u) != 0);
      }
      label.rows.push_back(std::move(row));
      i += 1 + width;
    } else if (b == 0x17) {
      std::vector<bool> row(tab * 8, false);
      ++i;
      for (std::size_t dots = 0; dots < width * 8; ++i) {
        if (i >= stream.size()) return fail("a compressed row cut off");
        const std::size_t run = (byte(i) & 0x7fu) + 1;
        row.insert(row.end(), run, (byte(i) & 0x80u) != 0);
        dots += run;
      }
      label.rows.push_back(std::move(row));
    } else {
      return fail("a byte of no command");
    }
  }
  if (!label.rows.empty()) return fail("a label not ended with ESC G or ESC E");
  return labels;
}

// ---- The queues ----

constexpr const char* kAddressLabel = "w79h252";  // Dymo 30252 / 99010: 28 x 89 mm
constexpr double kDriverDpi = 300;                // the PPDs' default resolution

struct LabelWriter {
  const char* queue;
  const char* ppd;  // the driver's URI of its PPD
};

const LabelWriter kLabelWriters[] = {
    {"lw450", "dymo:0/cups/model/lw450.ppd"},  // the LabelWriter 450: a 2.2 in head
    {"lw4xl", "dymo:0/cups/model/lw4xl.ppd"},  // the 4XL: a 4.2 in head, the label at its edge
};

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

std::vector<std::string> queueSpecs(const fs::path& folder) {
  std::vector<std::string> specs;
  for (const LabelWriter& w : kLabelWriters) {
    specs.push_back(cups_testing::driverQueue(w.queue, w.ppd, {std::string("PageSize=") + kAddressLabel}));
  }
  std::ofstream(folder / "nosizes.ppd") << kOwnPpd;
  std::ofstream(folder / "noroom.ppd") << kOwnPpd << addressLabelIn("40 130 39 129");
  specs.push_back(std::string(kNoSizesQueue) + ":ppd=" + (folder / "nosizes.ppd").string());
  specs.push_back(std::string(kNoRoomQueue) + ":ppd=" + (folder / "noroom.ppd").string());
  std::string odd = kOwnPpd + addressLabelIn("4 4 75 190");
  for (const char* from : {"w79h252", "78.96 252.00"}) {
    for (std::size_t at = odd.find(from); at != std::string::npos; at = odd.find(from)) {
      odd.replace(at, std::string(from).size(), from[0] == 'w' ? "w79h200" : "78.96 200.00");
    }
  }
  std::ofstream(folder / "oddsize.ppd") << odd;
  specs.push_back(std::string(kOddSizeQueue) + ":ppd=" + (folder / "oddsize.ppd").string());
  return specs;
}

const testing_support::TemporaryFolder& ppdFolder() {
  static const testing_support::TemporaryFolder folder;
  return folder;
}

cups_testing::CupsTestServer& server() {
  static cups_testing::CupsTestServer s(queueSpecs(ppdFolder().path()));
  return s;
}

class LabelWriterPrinting : public testing::TestWithParam<LabelWriter> {
 public:
  static void SetUpTestSuite() {
    why_.clear();
    if (!fs::exists("/usr/sbin/cupsd")) {
      why_ = "cupsd is not installed (Debian package cups-daemon)";
    } else if (::geteuid() != 0) {
      why_ = "a private cupsd runs its filters only for root";
    } else if (why_ = cups_testing::whyNoDriver(kLabelWriters[0].ppd, "printer-driver-dymo"); why_.empty()) {
      if (!fs::exists("/usr/lib/cups/filter/pdftoraster")) {
        why_ = "pdftoraster is not installed (Debian package cups-filters-core-drivers)";
      } else {
        started_ = server().start();
      }
    }
  }
  static void TearDownTestSuite() { server().stop(); }

 protected:
  void SetUp() override {
    if (!why_.empty()) TAGWELL_NEEDS(why_);
    if (!started_.empty()) FAIL() << started_;
  }

  static Printer printerFor(const std::string& queue, printer_testing::Variables more = {}) {
    more.emplace("TAGWELL_LPT1", "cups-pdf:" + queue);
    more.emplace("TAGWELL_LPT_TIMEOUT", "10");
    more.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
    return Printer(std::move(console::openPrinterPorts(environmentOf(more)).ports[0]));
  }

  static void printLabels(Printer& printer, const std::vector<std::vector<std::string>>& labels) {
    for (const std::vector<std::string>& lines : labels) {
      printer.startLabel();
      for (int i = 0; i < 6; ++i) {
        printer.printText(i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : "");
        printer.endLine();
      }
    }
  }

  // The job's end waited for: its reports, the PDF the queue took and the labels printed.
  struct Printed {
    std::vector<std::string> reports;
    std::string pdf;
    std::vector<PrintedLabel> labels;
    std::string decodeError;
  };
  static Printed endAndRead(Printer& printer, const std::string& queue) {
    const int before = jobsOf(queue, 0).newest;
    printer.endJob();
    Printed printed;
    printed.reports = printer.takeReports();
    const cups_testing::JobCount jobs = finishedJobsOf(queue, before, std::chrono::seconds(60));
    EXPECT_EQ(jobs.completed, 1) << "the driver's job did not complete";
    printed.pdf = server().recordedPdfOf(queue).string();
    printed.labels = decodeLabelWriter(contentsOf(server().outputOf(queue)), printed.decodeError);
    return printed;
  }

 private:
  static inline std::string why_;
  static inline std::string started_;
};

const std::vector<std::vector<std::string>> kAddresses = {
    {"JOHN Q PUBLIC", "2300 WASHINGTON BLVD APT 23", "SPRINGFIELD IL 62704"},
    // 38 characters: narrowed to fit the printable length of the label.
    {"MARY MAJOR", "BUILDING 7 SUITE 1450 RIVERSIDE PARK", "100 INNOVATION DRIVE EAST", "CUPERTINO CA 95014"},
};

// With no stock set the stock is the queue's medium's (30252 labels: the 28 x 89 mm address
// label), and every character of every label is printed inside the driver's printable area:
// the text starts past the 16.6 pt the LabelWriter does not print at the label's leading edge.
TEST_P(LabelWriterPrinting, EveryCharacterOfEveryLabelIsAmongTheDotsTheDriverPrints) {
  const std::string queue = GetParam().queue;
  Printer printer = printerFor(queue);
  printLabels(printer, kAddresses);
  const Printed printed = endAndRead(printer, queue);

  const std::string medium = "taken from the CUPS queue " + queue + "'s medium of 27.86 x 88.90 mm";
  EXPECT_THAT(printed.reports,
              testing::Contains(testing::AllOf(testing::StartsWith("stock dymo-99010 "), testing::HasSubstr(medium))));
  const std::string margins = "every glyph drawn inside the margins of the CUPS queue " + queue;
  EXPECT_THAT(printed.reports, testing::Contains(testing::StartsWith(margins)));
  const std::optional<poppler::Info> info = poppler::info(printed.pdf);
  ASSERT_TRUE(info.has_value()) << "the queue took no PDF";
  EXPECT_EQ(info->pages, 2);
  EXPECT_EQ(info->pageSize, "79.3701 x 252.283 pts");
  EXPECT_THAT(info->keywords, testing::StartsWith("stock dymo-99010 "));

  // Every character is in the PDF as printed.
  const std::vector<poppler::Word> words = poppler::words(printed.pdf);
  for (int page = 0; page < 2; ++page) {
    std::string text, expected;
    for (const poppler::Word& w : words) text += w.page == page ? w.text : "";
    for (const std::string& line : kAddresses[static_cast<std::size_t>(page)]) {
      for (const char c : line) expected += c == ' ' ? "" : std::string(1, c);
    }
    EXPECT_EQ(text, expected) << "page " << page;
  }

  // The driver prints its printable area: its first dot is the area's top left corner.
  ASSERT_EQ(printed.decodeError, "");
  ASSERT_EQ(printed.labels.size(), 2u);
  const std::optional<label_printing::PpdArea> area =
      label_printing::imageableArea(server().driverPpdOf(queue).string(), kAddressLabel);
  ASSERT_TRUE(area.has_value());
  const label_printing::DotPlacement placed{area->left, area->top, kDriverDpi};
  for (int page = 0; page < 2; ++page) {
    const std::vector<label_printing::Missing> missing =
        label_printing::charactersNotPrinted(words, page, printed.labels[static_cast<std::size_t>(page)], placed);
    EXPECT_TRUE(missing.empty()) << "not printed:" << label_printing::describe(missing);
  }
}

// The same labels with the margins set to none by hand, as TAGWELL printed before it asked the
// queue: the driver leaves out the first two characters of every line.
TEST_P(LabelWriterPrinting, MarginsSetToNoneLoseTheFirstTwoCharactersOfEveryLine) {
  const std::string queue = GetParam().queue;
  Printer printer = printerFor(queue, {{"TAGWELL_STOCK", "dymo-99010"}, {"TAGWELL_STOCK_MARGINS", "0pt"}});
  printLabels(printer, kAddresses);
  const Printed printed = endAndRead(printer, queue);
  EXPECT_THAT(printed.reports, testing::Not(testing::Contains(testing::HasSubstr("margins"))));
  ASSERT_EQ(printed.decodeError, "");
  ASSERT_EQ(printed.labels.size(), 2u);
  const std::optional<label_printing::PpdArea> area =
      label_printing::imageableArea(server().driverPpdOf(queue).string(), kAddressLabel);
  ASSERT_TRUE(area.has_value());
  const std::vector<poppler::Word> words = poppler::words(printed.pdf);
  for (int page = 0; page < 2; ++page) {
    std::vector<std::string> lost;
    for (const label_printing::Missing& m :
         label_printing::charactersNotPrinted(words, page, printed.labels[static_cast<std::size_t>(page)],
                                              {area->left, area->top, kDriverDpi})) {
      lost.push_back(m.word.substr(m.index, 1) + " of " + m.word);
    }
    std::vector<std::string> firstTwo;
    for (const std::string& line : kAddresses[static_cast<std::size_t>(page)]) {
      const std::string word = line.substr(0, line.find(' '));
      firstTwo.push_back(word.substr(0, 1) + " of " + word);
      firstTwo.push_back(word.substr(1, 1) + " of " + word);
    }
    EXPECT_EQ(lost, firstTwo) << "page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(LabelWriters, LabelWriterPrinting, testing::ValuesIn(kLabelWriters),
                         [](const testing::TestParamInfo<LabelWriter>& info) { return std::string(info.param.queue); });

// ---- What a label printer's queue cannot do ----

struct BadQueue {
  const char* queue;
  printer_testing::Variables variables;
  const char* told;  // the cause, in part
};

class BadLabelQueueTest : public LabelWriterPrinting {};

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
