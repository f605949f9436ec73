// The zpl: port: the labels drawn by the helper of this build at a Zebra printer's dots and
// sent as ZPL to a file or a network printer (a loopback listener of the test's own), read
// back with the tests' own ZPL decoder; the settings it refuses at start, and a printer that
// closes the connection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/ports/port_settings.h"
#include "tests/support/needs.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/zpl_decoder.h"
#include "tests/unit/console/ports/printer_test_support.h"

namespace {

namespace fs = std::filesystem;
using console::Printer;
using printer_testing::contentsOf;
using printer_testing::environmentOf;
using printer_testing::Listener;
using printer_testing::Variables;

// The settings of a zpl: port on LPT1, with the helper of this build.
Variables zplSettings(const std::string& destination, Variables more = {}) {
  more.emplace("TAGWELL_LPT1", "zpl:" + destination);
  more.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
  return more;
}

Printer printerFor(const Variables& variables) {
  console::PrinterSetup setup = console::openPrinterPorts(environmentOf(variables));
  return Printer(std::move(setup.ports[0]));
}

// One label of a print run, as the program prints it, and the job's end.
void printLabelJob(Printer& printer, const std::string& first, int labels = 1) {
  for (int i = 0; i < labels; ++i) {
    printer.startLabel();
    for (const std::string& line : {first, std::string("12 HIGH STREET"), std::string("SPRINGFIELD"),
                                    std::string("IL 62701"), std::string(), std::string()}) {
      printer.printText(console::Text(line.begin(), line.end()));
      printer.endLine();
    }
  }
  printer.endJob();
}

std::string refusalOf(const Variables& variables) {
  try {
    console::openPrinterPorts(environmentOf(variables));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// ---- To a file ----

struct DotsCase {
  const char* dpi;  // TAGWELL_ZPL_DPI; empty: not set
  int width;        // continuous stock's 88.9 mm label, in whole dots
  int length;       // its 23.8 mm
};

void PrintTo(const DotsCase& c, std::ostream* out) { *out << (*c.dpi ? c.dpi : "unset"); }

class ZplFileTest : public testing::TestWithParam<DotsCase> {};

TEST_P(ZplFileTest, EachLabelIsAFormatOfTheLabelsSizeAppendedAtItsJobsEnd) {
  const testing_support::TemporaryFolder folder("tagwell-zpl");
  const std::string path = (folder.path() / "labels.zpl").string();
  Variables more;
  if (*GetParam().dpi != '\0') more.emplace("TAGWELL_ZPL_DPI", GetParam().dpi);
  Printer printer = printerFor(zplSettings(path, more));
  printLabelJob(printer, "FIRST JOB", 2);
  const std::vector<zpl_reading::Format> first = zpl_reading::formatsOf(contentsOf(path));
  EXPECT_EQ(first.size(), 2u);
  printLabelJob(printer, "SECOND JOB");
  const std::string all = contentsOf(path);
  const std::vector<zpl_reading::Format> formats = zpl_reading::formatsOf(all);
  ASSERT_EQ(formats.size(), 3u) << "the second job's label after the first's";
  EXPECT_TRUE(all.starts_with("^XA"));
  for (const zpl_reading::Format& f : formats) {
    EXPECT_EQ(f.printWidth, GetParam().width);
    EXPECT_EQ(f.labelLength, GetParam().length);
    ASSERT_TRUE(f.graphic) << f.fault;
    EXPECT_GT(f.graphic->blackCount(), 0u);
  }
  EXPECT_NE(formats[0].graphic->rows, formats[2].graphic->rows) << "the jobs' first lines differ";
  EXPECT_EQ(formats[0].graphic->rows, formats[1].graphic->rows);
}

INSTANTIATE_TEST_SUITE_P(Printheads, ZplFileTest,
                         testing::Values(DotsCase{"", 711, 190}, DotsCase{"300", 1066, 285},
                                         DotsCase{"600", 2133, 571}));

// ---- To a device ----

struct DeviceCase {
  const char* name;
  unsigned minor;         // of the memory devices: 3 takes every byte, 7 is always full
  std::uint8_t status;    // at the job's end, as the device port reports it
  const char* told;       // in the failure's message
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

class ZplDeviceTest : public testing::TestWithParam<DeviceCase> {};

// A device node of the test's own in a temporary folder, as /dev/usb/lp0 would be: the
// formats go through the device port, whose statuses the job's end takes.
TEST_P(ZplDeviceTest, TheFormatsGoThroughTheDevicePort) {
  const testing_support::TemporaryFolder folder("tagwell-zpl");
  const std::string device = (folder.path() / "lp0").string();
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, GetParam().minor)) != 0) {
    TAGWELL_NEEDS("cannot make a device node");
  }
  Printer printer = printerFor(zplSettings(device));
  printLabelJob(printer, "BY USB");
  const console::JobFailure failure = printer.takeJobFailure();
  EXPECT_EQ(failure.status, GetParam().status);
  EXPECT_THAT(failure.message, testing::HasSubstr(GetParam().told));
}

INSTANTIATE_TEST_SUITE_P(Devices, ZplDeviceTest,
                         testing::Values(DeviceCase{"TakesEveryByte", 3, 0, ""},
                                         DeviceCase{"AlwaysFull", 7,
                                                    console::printer_status::kOutOfPaper | console::printer_status::kIoError,
                                                    "lp0 failed before any label of the job was sent to it whole: "
                                                    "the printer is out of paper"}),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// ---- Settings refused at start ----

struct BadZplSetting {
  const char* name;
  Variables variables;  // TAGWELL_LPT1 among them
  const char* told;     // the start of the message
};

void PrintTo(const BadZplSetting& c, std::ostream* out) { *out << c.name; }

class BadZplSettingTest : public testing::TestWithParam<BadZplSetting> {};

TEST_P(BadZplSettingTest, StopsTheStartWithAMessageNamingTheVariable) {
  Variables variables = GetParam().variables;
  variables.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
  EXPECT_THAT(refusalOf(variables), testing::StartsWith(GetParam().told));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BadZplSettingTest,
    testing::Values(
        BadZplSetting{"NoDestination", {{"TAGWELL_LPT1", "zpl:"}}, "TAGWELL_LPT1: \"zpl:\" names no printer; write"},
        BadZplSetting{"ACupsQueue", {{"TAGWELL_LPT1", "zpl:cups:zebra"}}, "TAGWELL_LPT1: \"zpl:cups:zebra\" names no"},
        BadZplSetting{"AnotherScheme", {{"TAGWELL_LPT1", "zpl:ipp://printer"}}, "TAGWELL_LPT1: \"zpl:ipp://printer\""},
        BadZplSetting{"ASocketWithoutAHost", {{"TAGWELL_LPT1", "zpl:socket://"}}, "TAGWELL_LPT1: \"socket://\" names"},
        BadZplSetting{"ADirectory", {{"TAGWELL_LPT1", "zpl:/tmp/"}}, "TAGWELL_LPT1: \"/tmp/\" names a directory"},
        BadZplSetting{"NoPrintheadsDots",
                      {{"TAGWELL_LPT1", "zpl:/tmp/tagwell-unused.zpl"}, {"TAGWELL_ZPL_DPI", "250"}},
                      "TAGWELL_ZPL_DPI: \"250\" is not a Zebra printhead's resolution; give 203, 300 or 600"},
        BadZplSetting{"EmptyDots", {{"TAGWELL_LPT1", "zpl:/tmp/tagwell-unused.zpl"}, {"TAGWELL_ZPL_DPI", ""}},
                      "TAGWELL_ZPL_DPI: is set but empty"},
        BadZplSetting{"ASheet", {{"TAGWELL_LPT1", "zpl:/tmp/tagwell-unused.zpl"}, {"TAGWELL_STOCK", "avery-5160"}},
                      "TAGWELL_STOCK: \"avery-5160\" has 30 labels a page"}),
    [](const testing::TestParamInfo<BadZplSetting>& info) { return std::string(info.param.name); });

// The printhead's dots are the zpl: port's alone: the PDF ports do not look at them.
TEST(ZplSettings, ThePdfPortsLeaveThePrintheadsDotsAlone) {
  const testing_support::TemporaryFolder folder("tagwell-zpl");
  EXPECT_EQ(refusalOf({{"TAGWELL_LPT1", "pdf:" + (folder.path() / "a.pdf").string()},
                       {"TAGWELL_RENDER", TAGWELL_RENDER_BINARY},
                       {"TAGWELL_ZPL_DPI", "250"}}),
            "");
}

// A device that is not there is a port the machine does not have, as for a device alone; no
// helper is started for it.
TEST(ZplSettings, ADeviceThatIsNotThereIsNoPort) {
  console::PrinterSetup setup =
      console::openPrinterPorts(environmentOf(zplSettings("/dev/usb/tagwell-no-such-printer")));
  EXPECT_EQ(setup.ports[0], nullptr);
}

// ---- A network printer ----

// Reads from the connection until `formats` whole formats have come (or it ends, or nothing
// comes for a guard of some seconds); the bytes read. A printer reads at most what it is sent.
std::string formatsFrom(int connection, std::size_t formats) {
  std::string got;
  std::size_t ends = 0;
  while (ends < formats) {
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, 5000) != 1) break;
    char buffer[1 << 16];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    ends = 0;
    for (std::size_t at = got.find("^XZ"); at != std::string::npos; at = got.find("^XZ", at + 1)) ++ends;
  }
  return got;
}

TEST(ZplSocket, EachLabelArrivesAsAWholeFormat) {
  Listener listener;
  Printer printer = printerFor(zplSettings(listener.setting(), {{"TAGWELL_LPT_TIMEOUT", "5"}}));
  printLabelJob(printer, "ON THE NETWORK", 2);
  const std::string got = formatsFrom(listener.accept(), 2);
  const std::vector<zpl_reading::Format> formats = zpl_reading::formatsOf(got);
  ASSERT_EQ(formats.size(), 2u);
  for (const zpl_reading::Format& f : formats) EXPECT_TRUE(f.graphic) << f.fault;
  EXPECT_EQ(printer.takeJobFailure().status, 0);
}


enum class PeerEnd { kClose, kReset };

void PrintTo(PeerEnd end, std::ostream* out) { *out << (end == PeerEnd::kClose ? "close" : "reset"); }

class ZplPeerEndTest : public testing::TestWithParam<PeerEnd> {};

// The printer takes one label and closes the connection: a later job fails as a device fault
// with the destination and the labels it took named, within the printer time-out; the label
// that arrived stays whole, and the next job connects again.
TEST_P(ZplPeerEndTest, APrinterThatClosesTheConnectionFailsTheJobAsADeviceFault) {
  Listener listener;
  Printer printer = printerFor(zplSettings(listener.setting(), {{"TAGWELL_LPT_TIMEOUT", "2"}}));
  printLabelJob(printer, "TAKEN");
  const int first = listener.accept();
  const std::vector<zpl_reading::Format> taken = zpl_reading::formatsOf(formatsFrom(first, 1));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].graphic) << taken[0].fault;
  listener.end(first, GetParam() == PeerEnd::kReset);

  const auto began = std::chrono::steady_clock::now();
  console::JobFailure failure;
  // The system may take the bytes of a job or two before it has seen the end of the
  // connection; then the next job finds it.
  for (int job = 0; job < 20 && failure.status == 0; ++job) {
    printLabelJob(printer, "LOST", 3);
    failure = printer.takeJobFailure();
  }
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(failure.status, console::printer_status::kIoError);
  EXPECT_EQ(console::Printer::errorForStatus(failure.status), 25);
  EXPECT_THAT(failure.message, testing::HasSubstr(listener.setting() + " failed before any label of the job was sent to it whole: "));
  // A generous bound: the printer time-out is 2 s; a hang would run to the guard of the reads.
  EXPECT_LT(took, std::chrono::seconds(20));

  printLabelJob(printer, "AGAIN");
  const std::vector<zpl_reading::Format> again = zpl_reading::formatsOf(formatsFrom(listener.accept(), 1));
  EXPECT_EQ(again.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Peers, ZplPeerEndTest, testing::Values(PeerEnd::kClose, PeerEnd::kReset));

}  // namespace
