// Printing through CUPS, against a private CUPS server that these tests start on a loopback
// port with tools/cups-test-server: its raw queues write every job to a file, which the tests
// read back once CUPS has finished the job.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/printer.h"
#include "tests/support/needs.h"
#include "tests/unit/console/ports/cups_test_server.h"
#include "tests/unit/console/ports/printer_test_support.h"
#include "console/ports/cups_port.h"
#include "console/ports/port_settings.h"
#include "console/run_error.h"
#include "tests/support/poppler.h"

namespace {

using printer_testing::environmentOf;
using printer_testing::freeLoopbackPort;
using printer_testing::errorOf;
using printer_testing::contentsOf;

namespace fs = std::filesystem;
using console::Printer;
using console::PrinterSetup;
using console::RunError;
using printer_testing::Variables;

constexpr const char* kQueue = "tagwell";  // the server's default destination
constexpr const char* kOtherQueue = "second";
constexpr const char* kPdfQueue = "labels";  // takes PDF jobs and writes them unchanged
constexpr const char* kLetterQueue = "letters";  // the same, for a printer of Letter sheets only

std::string everyByteValue() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

// ---- Settings ----

struct BadCupsSetting {
  std::string value;
  const char* told;
};

void PrintTo(const BadCupsSetting& c, std::ostream* out) { *out << testing::PrintToString(c.value); }

class BadCupsSettingTest : public testing::TestWithParam<BadCupsSetting> {};

TEST_P(BadCupsSettingTest, RefusesToStartWithAMessageNamingTheVariable) {
  std::string message;
  try {
    console::openPrinterPorts(environmentOf({{"TAGWELL_LPT2", GetParam().value}}));
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_THAT(message, testing::StartsWith("TAGWELL_LPT2: "));
  EXPECT_THAT(message, testing::HasSubstr(GetParam().told));
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Settings, BadCupsSettingTest,
                         testing::Values(BadCupsSetting{"cups://printserver/label", "names a server"},
                                         BadCupsSetting{"cups:label printer", "is not a CUPS queue name"},
                                         BadCupsSetting{"cups:label/copy", "is not a CUPS queue name"},
                                         BadCupsSetting{"cups:label#1", "is not a CUPS queue name"},
                                         BadCupsSetting{"cups:label\x1b[2J", "\\x1b[2J\" is not a CUPS queue"},
                                         BadCupsSetting{"cups:" + std::string(128, 'q'), "longer than 127"}));

// libcups is loaded for a CUPS setting only, and a machine without it is told so at start,
// with the library's name and the package that has it; the other settings need no libcups.
TEST(CupsLibraryTest, AMissingLibraryIsAMessageAtStartNamingTheVariable) {
  std::string why;
  EXPECT_EQ(console::loadCupsLibrary("libcups-missing.so.2", why), nullptr);
  EXPECT_THAT(why, testing::HasSubstr("libcups-missing.so.2 cannot be loaded"));

  const console::CupsLoader missing = [](std::string& error) -> const console::CupsLibrary* {
    return console::loadCupsLibrary("libcups-missing.so.2", error).release();
  };
  std::string message;
  try {
    console::openPrinterPorts(environmentOf({{"TAGWELL_LPT3", "cups:label"}}), missing);
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_THAT(message, testing::StartsWith("TAGWELL_LPT3: \"cups:label\" needs libcups"));
  EXPECT_THAT(message, testing::HasSubstr("libcups-missing.so.2 cannot be loaded"));
  EXPECT_THAT(message, testing::HasSubstr("libcups2"));

  int asked = 0;
  const console::CupsLoader counted = [&](std::string& error) -> const console::CupsLibrary* {
    ++asked;
    return console::cupsLibrary(error);
  };
  const auto others = console::openPrinterPorts(
      environmentOf({{"TAGWELL_LPT1", "none"}, {"TAGWELL_LPT2", "socket://127.0.0.1:9100"}}), counted);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(others.ports[0], nullptr);
  EXPECT_NE(others.ports[1], nullptr);
  const auto queue = console::openPrinterPorts(environmentOf({{"TAGWELL_LPT1", "cups:label"}}), counted);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(queue.ports[0], nullptr);
}

// ---- The private server ----

using cups_testing::finishedJobsOf;
using cups_testing::JobCount;
using cups_testing::jobsOf;
using cups_testing::runServerScript;
using cups_testing::ScriptRun;

// The CUPS server of these tests, started once for each suite that uses it.
cups_testing::CupsTestServer testServer({kQueue, kOtherQueue, std::string(kPdfQueue) + ":pdf",
                                         std::string(kLetterQueue) + ":pdf-letter"});

class CupsPrinting : public testing::Test {
 public:
  static void SetUpTestSuite() {
    skipped_.clear();
    failed_.clear();
    const bool mustRun = testing_support::mustTestEverything();
    if (!fs::exists("/usr/sbin/cupsd")) {
      (mustRun ? failed_ : skipped_) = "cupsd is not installed (Debian package cups-daemon)";
    } else if (::geteuid() != 0) {
      (mustRun ? failed_ : skipped_) = "a private cupsd runs its filters only for root";
    } else {
      failed_ = testServer.start();
    }
  }
  static void TearDownTestSuite() { testServer.stop(); }

 protected:
  void SetUp() override {
    if (!skipped_.empty()) GTEST_SKIP() << "Printing through CUPS is not tested: " << skipped_;
    if (!failed_.empty()) FAIL() << "Printing through CUPS cannot be tested: " << failed_;
  }

  static Printer printerFor(const std::string& setting, const char* timeoutSeconds = "2") {
    PrinterSetup setup = console::openPrinterPorts(
        environmentOf({{"TAGWELL_LPT1", setting}, {"TAGWELL_LPT_TIMEOUT", timeoutSeconds}}));
    return Printer(std::move(setup.ports[0]));
  }

  // Brings the server back after a test that ended it, and checks that printing works again.
  static void restartAndPrint(Printer& printer) {
    const ScriptRun run = testServer.restart();
    ASSERT_EQ(run.status, 0) << run.output;
    const int before = jobsOf(kQueue, 0).newest;
    printer.printText("AGAIN");
    printer.endJob();
    EXPECT_EQ(finishedJobsOf(kQueue, before).completed, 1);
    EXPECT_EQ(contentsOf(testServer.outputOf(kQueue)), "AGAIN");
  }

 private:
  static inline std::string skipped_;
  static inline std::string failed_;
};

// Two test programs that happen to find the same free port start their servers at the same
// moment: one server gets the port, the other start is told so (and the tests pick another
// port), and the server's queues write to its own folder. The losing cupsd runs on without a
// listener, so that only the owner of the listening socket tells which one answers.
TEST(CupsTestServer, TwoStartsOnOnePortAtOnceLeaveOneServerWithItsOwnQueues) {
  if (!fs::exists("/usr/sbin/cupsd")) TAGWELL_NEEDS("cupsd is not installed (Debian package cups-daemon)");
  if (::geteuid() != 0) TAGWELL_NEEDS("a private cupsd runs its filters only for root");
  std::vector<std::string> dirs;
  for (int i = 0; i < 2; ++i) {
    std::string pattern = "/var/tmp/tagwell-cups-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dirs.push_back(pattern);
  }
  const std::string port = std::to_string(cups_testing::freeLoopbackPort());
  const auto start = [&](const std::string& dir) {
    return runServerScript("start " + dir + " " + port + " " + std::to_string(::getpid()) + " " + kQueue);
  };
  auto first = std::async(std::launch::async, start, dirs[0]);
  auto second = std::async(std::launch::async, start, dirs[1]);
  const ScriptRun runs[] = {first.get(), second.get()};
  const int started = (runs[0].status == 0) + (runs[1].status == 0);
  EXPECT_EQ(started, 1) << "first: " << runs[0].output << "second: " << runs[1].output;
  if (started == 1) {
    const std::string& winner = runs[0].status == 0 ? dirs[0] : dirs[1];
    const ScriptRun& loser = runs[0].status == 0 ? runs[1] : runs[0];
    EXPECT_THAT(loser.output, testing::HasSubstr(port)) << "the refusal names the port";
    const std::string command = "lpstat -h 127.0.0.1:" + port + " -v " + kQueue + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string devices;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) devices += buffer;
    ::pclose(pipe);
    EXPECT_THAT(devices, testing::HasSubstr(winner + "/" + kQueue + ".prn"));
  }
  for (const std::string& dir : dirs) runServerScript("stop " + dir + " " + port);
}

// ---- What arrives ----

// One run of the program between two waits for a key.
struct PrintingRun {
  const char* name;
  const char* setting;
  std::function<void(Printer&)> print;
  std::string expected;
};

void PrintTo(const PrintingRun& run, std::ostream* out) { *out << run.name; }

void printLabel(Printer& printer, int copies) {
  for (int copy = 0; copy < copies; ++copy) {
    for (const char* line : {"JOHN SMITH", "12 HIGH STREET", "SPRINGFIELD", "IL 62701", "", ""}) {
      printer.printText(line);
      printer.endLine();
    }
  }
}

const std::string kLabel = "JOHN SMITH\r\n12 HIGH STREET\r\nSPRINGFIELD\r\nIL 62701\r\n\r\n\r\n";

class CupsRunTest : public CupsPrinting, public testing::WithParamInterface<PrintingRun> {};

TEST_P(CupsRunTest, IsOneJobWhoseBytesArriveExactly) {
  const PrintingRun& run = GetParam();
  const int before = jobsOf(kQueue, 0).newest;
  Printer printer = printerFor(run.setting);
  printer.setUp();
  run.print(printer);
  printer.endJob();
  const JobCount jobs = finishedJobsOf(kQueue, before);
  EXPECT_EQ(jobs.finished, 1);
  EXPECT_EQ(jobs.completed, 1);
  EXPECT_EQ(contentsOf(testServer.outputOf(kQueue)), run.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CupsRunTest,
    testing::Values(PrintingRun{"LabelOfThreeCopies", "cups:tagwell", [](Printer& p) { printLabel(p, 3); },
                        kLabel + kLabel + kLabel},
                    PrintingRun{"PrinterCode", "cups:tagwell",
                        [](Printer& p) {
                          p.printText("\x1b");
                          p.printText("E");
                          p.printText("\x07");
                        },
                        "\x1b" "E\x07"},
                    PrintingRun{"TwoOperations", "cups:tagwell",
                        [](Printer& p) {
                          p.printText("ONE");
                          p.endLine();
                        },
                        "ONE\r\n"},
                    PrintingRun{"ToTheDefaultDestination", "cups:", [](Printer& p) { printLabel(p, 1); }, kLabel}),
    [](const testing::TestParamInfo<PrintingRun>& info) { return info.param.name; });

TEST_F(CupsPrinting, EveryByteValueArrivesUnchanged) {
  const std::string all = everyByteValue();
  const std::vector<std::uint8_t> bytes(all.begin(), all.end());
  const int before = jobsOf(kQueue, 0).newest;
  std::string why;
  const console::CupsLibrary* cups = console::cupsLibrary(why);
  ASSERT_NE(cups, nullptr) << why;
  console::CupsPrinterPort port(*cups, kQueue, std::chrono::seconds(2));
  const console::PortResult result = port.send(bytes);
  EXPECT_EQ(result.accepted, bytes.size());
  EXPECT_EQ(result.status, 0);
  port.endJob();
  EXPECT_EQ(finishedJobsOf(kQueue, before).completed, 1);
  EXPECT_EQ(contentsOf(testServer.outputOf(kQueue)), all);
}

// The title of the newest job of the queue made after job `after`.
std::string newestTitleOf(const std::string& queue, int after) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::string title = "(no job)";
  int newest = after;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id > newest) {
      newest = jobs[i].id;
      title = jobs[i].title != nullptr ? jobs[i].title : "(no title)";
    }
  }
  cupsFreeJobs(count, jobs);
  return title;
}

// A job is listed under the title the program gave (in UTF-8, control codes as the glyphs the
// screen shows, cut to IPP's 255 bytes at a whole character), or TAGWELL before any.
TEST_F(CupsPrinting, JobsCarryTheTitleTheyWereGiven) {
  struct TitleCase {
    const char* name;
    std::optional<std::string> given;
    std::string listed;
  };
  std::string longListed;
  for (int i = 0; i < 127; ++i) longListed += "\xc3\xa9";
  const TitleCase cases[] = {
      {"none given", std::nullopt, "TAGWELL"},
      {"a label", "caf\x82 (2 copies)", "caf\xc3\xa9 (2 copies)"},
      {"a printer code", "printer code 3: ELITE PRINT", "printer code 3: ELITE PRINT"},
      {"control codes", "A\x1b[2J\x07", "A\xe2\x86\x90[2J\xe2\x80\xa2"},
      {"too long", std::string(300, '\x82'), longListed},
      {"empty", "", "TAGWELL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = jobsOf(kQueue, 0).newest;
    Printer printer = printerFor("cups:tagwell");
    if (c.given) printer.nameJobs(*c.given);
    printer.printText("X");
    printer.endJob();
    EXPECT_EQ(finishedJobsOf(kQueue, before).completed, 1);
    EXPECT_EQ(newestTitleOf(kQueue, before), c.listed);
  }
}

TEST_F(CupsPrinting, EachRunBetweenWaitsForAKeyIsAJobOfItsOwn) {
  const int before = jobsOf(kQueue, 0).newest;
  Printer printer = printerFor("cups:tagwell");
  printer.setUp();
  printer.endJob();
  printer.printText("");
  printer.endJob();
  EXPECT_EQ(jobsOf(kQueue, before).newest, before) << "no job without a byte";

  printer.printText("\x1b" "4");
  printer.endJob();
  EXPECT_EQ(finishedJobsOf(kQueue, before).completed, 1);
  EXPECT_EQ(contentsOf(testServer.outputOf(kQueue)), "\x1b" "4");
  EXPECT_EQ(printer.printerColumn(), 1) << "the column carries over from one job to the next";

  printLabel(printer, 1);
  printer.endJob();
  EXPECT_EQ(finishedJobsOf(kQueue, before).completed, 2);
  EXPECT_EQ(contentsOf(testServer.outputOf(kQueue)), kLabel);
}

TEST_F(CupsPrinting, AJobLeftOpenIsPrintedWhenThePortGoes) {
  const int before = jobsOf(kQueue, 0).newest;
  {
    Printer printer = printerFor("cups:tagwell");
    printer.printText("LAST");
  }
  EXPECT_EQ(finishedJobsOf(kQueue, before).completed, 1);
  EXPECT_EQ(contentsOf(testServer.outputOf(kQueue)), "LAST");
}

// ---- Failures ----

TEST_F(CupsPrinting, AQueueThatDoesNotExistIsATimeoutAtTheFirstByte) {
  const int before = jobsOf(kQueue, 0).newest;
  Printer printer = printerFor("cups:no-such-queue");
  printer.setUp();
  EXPECT_EQ(errorOf([&] { printer.printText("JOHN"); }), 24);
  EXPECT_EQ(printer.takeFailureCause(), "the CUPS queue no-such-queue does not exist");
  EXPECT_EQ(errorOf([&] { printer.endLine(); }), 24);
  EXPECT_EQ(printer.printerColumn(), 0);
  printer.endJob();
  EXPECT_EQ(jobsOf(kQueue, before).newest, before);
}

struct Stoppage {
  const char* name;
  const char* stop;
  const char* undo;
  const char* cause;  // what the commands say beside the error number
};

void PrintTo(const Stoppage& stoppage, std::ostream* out) { *out << stoppage.name; }

class CupsStoppedQueueTest : public CupsPrinting, public testing::WithParamInterface<Stoppage> {};

TEST_P(CupsStoppedQueueTest, IsATimeoutAtTheFirstByteAndTakesNoJob) {
  const Stoppage& s = GetParam();
  ASSERT_EQ(testServer.admin(s.stop, kOtherQueue), 0);
  const int before = jobsOf(kOtherQueue, 0).newest;
  Printer printer = printerFor("cups:second");
  const std::uint16_t first = errorOf([&] { printer.printText("JOHN"); });
  const std::string cause = printer.takeFailureCause();
  const std::uint16_t second = errorOf([&] { printer.printText("JOHN"); });
  printer.endJob();
  const int after = jobsOf(kOtherQueue, 0).newest;
  ASSERT_EQ(testServer.admin(s.undo, kOtherQueue), 0);
  EXPECT_EQ(first, 24);
  EXPECT_EQ(cause, s.cause);
  EXPECT_EQ(second, 24);
  EXPECT_EQ(printer.printerColumn(), 0);
  EXPECT_EQ(after, before) << "no job is left waiting on the queue";
}

INSTANTIATE_TEST_SUITE_P(Queues, CupsStoppedQueueTest,
                         testing::Values(Stoppage{"Rejecting", "cupsreject", "cupsaccept",
                                                  "the CUPS queue second refuses jobs (cupsaccept second lets it "
                                                  "take them)"},
                                         Stoppage{"Disabled", "cupsdisable", "cupsenable",
                                                  "the CUPS queue second is stopped (cupsenable second starts it)"}),
                         [](const testing::TestParamInfo<Stoppage>& info) { return info.param.name; });

TEST_F(CupsPrinting, AServerThatCannotBeReachedIsATimeoutAndIsTriedAgainAtTheNextByte) {
  ASSERT_EQ(testServer.halt().status, 0);
  // Nothing is connected at start: the missing server does not stop the program.
  Printer printer = printerFor("cups:tagwell");
  printer.setUp();
  EXPECT_EQ(errorOf([&] { printer.printText("JOHN"); }), 24);
  EXPECT_EQ(errorOf([&] { printer.endLine(); }), 24);
  printer.endJob();
  EXPECT_EQ(printer.printerColumn(), 0);
  restartAndPrint(printer);
}

TEST_F(CupsPrinting, AServerThatGoesAwayDuringAJobRefusesTheNextWriteAsADeviceFault) {
  Printer printer = printerFor("cups:tagwell");
  printer.printText("JOHN");
  ASSERT_EQ(testServer.halt().status, 0);
  // The connection's end reaches this side with the first write after it.
  std::uint16_t error = 0;
  for (int i = 0; i < 100 && error == 0; ++i) error = errorOf([&] { printer.printText("X"); });
  EXPECT_EQ(error, 25);
  // The job is given up; the next byte opens a new one, which finds no server.
  EXPECT_EQ(errorOf([&] { printer.printText("X"); }), 24);
  printer.endJob();
  restartAndPrint(printer);
}

TEST_F(CupsPrinting, AFailureAtTheJobsEndIsADeviceFaultAtTheNextOperation) {
  Printer printer = printerFor("cups:tagwell");
  printer.printText("JOHN");
  const std::uint8_t column = printer.printerColumn();
  ASSERT_EQ(testServer.halt().status, 0);
  printer.endJob();  // raises nothing: the program is about to wait for a key
  printer.printText("");
  EXPECT_EQ(errorOf([&] { printer.printText("SMITH"); }), 25);
  EXPECT_EQ(printer.printerColumn(), column);
  // Raised once: after it the printer is tried afresh.
  EXPECT_EQ(errorOf([&] { printer.printText("SMITH"); }), 24);
  printer.endJob();
  restartAndPrint(printer);
}

// A server that takes the connection and never answers must not hold the program up: the
// time-out ends the wait.
TEST_F(CupsPrinting, AServerThatNeverAnswersIsATimeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::listen(fd, 4), 0);  // the system completes the connection; no one reads
  const std::string silent = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  cupsSetServer(silent.c_str());
  Printer printer = printerFor("cups:tagwell", "1");
  const std::uint16_t error = errorOf([&] { printer.printText("JOHN"); });
  cupsSetServer(testServer.address().c_str());
  ::close(fd);
  EXPECT_EQ(error, 24);
}

// ---- PDF jobs of the emulated printer (cups-pdf:) ----

// The media a job of the queue was given, as the server keeps it; empty when it keeps none.
std::string mediaOfJob(const std::string& queue, int id) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "media");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, ("/printers/" + queue).c_str());
  std::string media;
  if (ipp_attribute_t* found = ippFindAttribute(response, "media", IPP_TAG_ZERO)) {
    if (const char* text = ippGetString(found, 0, nullptr)) media = text;
  }
  ippDelete(response);
  return media;
}

class CupsPdfPrinting : public CupsPrinting {
 protected:
  static Printer pdfPrinterFor(const std::string& setting, printer_testing::Variables more = {}) {
    more.emplace("TAGWELL_LPT1", setting);
    more.emplace("TAGWELL_LPT_TIMEOUT", "5");
    more.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
    PrinterSetup setup = console::openPrinterPorts(environmentOf(more));
    return Printer(std::move(setup.ports[0]));
  }
  // The last job's bytes, as poppler reads them.
  static std::optional<poppler::Info> lastJob() {
    const fs::path copy = testServer.outputOf(kPdfQueue).string() + ".pdf";
    fs::copy_file(testServer.outputOf(kPdfQueue), copy, fs::copy_options::overwrite_existing);
    return poppler::info(copy.string());
  }
  static std::string lastJobBytes() { return contentsOf(testServer.outputOf(kPdfQueue)); }
};

TEST_F(CupsPdfPrinting, ARollPrintsEachJobAsOnePdfOfItsLabels) {
  const int before = jobsOf(kPdfQueue, 0).newest;
  Printer printer = pdfPrinterFor("cups-pdf:labels");
  printer.setUp();
  printLabel(printer, 2);
  printer.endJob();
  JobCount jobs = finishedJobsOf(kPdfQueue, before);
  EXPECT_EQ(jobs.completed, 1);
  EXPECT_THAT(lastJobBytes(), testing::StartsWith("%PDF-"));
  std::optional<poppler::Info> info = lastJob();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 2);
  EXPECT_EQ(info->pageSize, "252 x 72 pts");
  EXPECT_EQ(mediaOfJob(kPdfQueue, jobs.newest), "custom_3.5x1in_3.5x1in") << "the stock's page as the job's media";

  // A job of codes alone prints nothing; the next label is a job of one page.
  printer.printText("\x1b");
  printer.printText("E");
  printer.endJob();
  EXPECT_EQ(finishedJobsOf(kPdfQueue, before).newest, jobs.newest);
  printLabel(printer, 1);
  printer.endJob();
  jobs = finishedJobsOf(kPdfQueue, before);
  EXPECT_EQ(jobs.completed, 2);
  info = lastJob();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 1);
}

TEST_F(CupsPdfPrinting, ALabelLeftUnfinishedByAJobEndsThereAndTheRestComesOnTheNext) {
  const int before = jobsOf(kPdfQueue, 0).newest;
  Printer printer = pdfPrinterFor("cups-pdf:labels");
  // Two lines of a label, as a label file of two lines saved to LPT1: would print them.
  for (const char* line : {"FIRST", "SECOND"}) {
    printer.printText(line);
    printer.endLine();
  }
  printer.endJob();
  ASSERT_EQ(finishedJobsOf(kPdfQueue, before).completed, 1);
  const fs::path copy = testServer.outputOf(kPdfQueue).string() + ".pdf";
  const auto textOfLastJob = [&] {
    fs::copy_file(testServer.outputOf(kPdfQueue), copy, fs::copy_options::overwrite_existing);
    std::vector<std::vector<std::string>> pages;
    for (const std::string& page : poppler::pageTexts(copy.string())) pages.push_back(poppler::linesOf(page));
    return pages;
  };
  EXPECT_EQ(textOfLastJob(), (std::vector<std::vector<std::string>>{{"FIRST", "SECOND"}}));
  for (const char* line : {"THIRD", "FOURTH"}) {
    printer.printText(line);
    printer.endLine();
  }
  printer.endJob();
  ASSERT_EQ(finishedJobsOf(kPdfQueue, before).completed, 2);
  EXPECT_EQ(textOfLastJob(), (std::vector<std::vector<std::string>>{{"THIRD", "FOURTH"}}));
  // The rest keeps its place on the label: two lines (24 points) down, under the part that
  // went before.
  const std::vector<poppler::Word> words = poppler::words(copy.string());
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0].text, "THIRD");
  EXPECT_NEAR((words[0].yMin + words[0].yMax) / 2, 4.5 + 24 + 6, 6.0) << "the middle of the label's third line";
}

TEST_F(CupsPdfPrinting, ASheetGoesWhenFullAndThePartialLastOneAtTheEnd) {
  const int start = jobsOf(kPdfQueue, 0).newest;
  Printer printer = pdfPrinterFor("cups-pdf:labels", {{"TAGWELL_STOCK", "avery-5160"}, {"TAGWELL_STOCK_START", "29"}});
  printLabel(printer, 3);
  printer.endJob();
  JobCount jobs = finishedJobsOf(kPdfQueue, start);
  EXPECT_EQ(jobs.completed, 1) << "the full first sheet";
  std::optional<poppler::Info> info = lastJob();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 1);
  EXPECT_EQ(info->pageSize, "612 x 792 pts");
  EXPECT_EQ(mediaOfJob(kPdfQueue, jobs.newest), "na_letter_8.5x11in");
  printer = Printer(nullptr);  // the program's end: the partial sheet goes
  jobs = finishedJobsOf(kPdfQueue, start);
  EXPECT_EQ(jobs.completed, 2);
  info = lastJob();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 1);
}

struct MediaCase {
  const char* stock;
  const char* queue;
  const char* media;  // the job's, as the server keeps it; empty: no job, error 25
};

// Each job names its page by the PWG self-describing name; a queue whose printer cannot take
// the page is a device fault at the first byte, not a job that prints scaled.
TEST_F(CupsPdfPrinting, AJobNamesItsPageByItsPwgNameOnAQueueThatTakesIt) {
  const MediaCase cases[] = {
      {"avery-5160", kPdfQueue, "na_letter_8.5x11in"},
      {"avery-l7160", kPdfQueue, "iso_a4_210x297mm"},
      {"continuous", kPdfQueue, "custom_3.5x1in_3.5x1in"},
      {"avery-5160", kLetterQueue, "na_letter_8.5x11in"},
      {"avery-l7160", kLetterQueue, ""},
      {"continuous", kLetterQueue, ""},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(std::string(c.stock) + " on " + c.queue);
    const int before = jobsOf(c.queue, 0).newest;
    Printer printer = pdfPrinterFor(std::string("cups-pdf:") + c.queue, {{"TAGWELL_STOCK", c.stock}});
    if (*c.media == '\0') {
      EXPECT_EQ(errorOf([&] { printer.printText("JOHN"); }), 25);
      EXPECT_EQ(printer.printerColumn(), 0);
      printer.endJob();
      printer = Printer(nullptr);
      EXPECT_EQ(jobsOf(c.queue, before).newest, before) << "no job";
      continue;
    }
    printLabel(printer, 1);
    // The program's end: a partial sheet goes too, and a job that did not go says why.
    const console::JobFailure failure = printer.finish();
    EXPECT_EQ(failure.status, 0) << failure.message;
    const JobCount jobs = finishedJobsOf(c.queue, before);
    ASSERT_TRUE(jobs.listed) << "the server did not list the jobs of " << c.queue;
    ASSERT_EQ(jobs.completed, 1);
    EXPECT_EQ(mediaOfJob(c.queue, jobs.newest), c.media);
  }
}

TEST_F(CupsPdfPrinting, AQueueThatDoesNotExistIsATimeoutAtTheFirstByte) {
  Printer printer = pdfPrinterFor("cups-pdf:no-such-queue");
  EXPECT_EQ(errorOf([&] { printer.printText("JOHN"); }), 24);
  EXPECT_EQ(printer.takeFailureCause(), "the CUPS queue no-such-queue does not exist");
  EXPECT_EQ(printer.printerColumn(), 0);
  printer.endJob();
}

// A print server that takes the connection and never answers, or one whose connection is not
// taken, keeps the first byte of a printing waiting up to the time-out, here a minute. A
// request to end from outside that comes meanwhile is answered at once, once libcups has
// given up its wait. No CUPS server is needed for this.
// Both CUPS ports wait so: cups: at its job's first byte, cups-pdf: when it asks the queue
// whether it takes jobs.
enum class CupsWait { ForAnAnswer, ForTheConnection };

struct CupsStopCase {
  const char* name;
  const char* setting;
  CupsWait wait;
};
void PrintTo(const CupsStopCase& c, std::ostream* out) { *out << c.name; }

class CupsStopTest : public testing::TestWithParam<CupsStopCase> {};

TEST_P(CupsStopTest, ARequestToEndIsAnsweredInTheMiddleOfTheWait) {
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::listen(silent, 4), 0);  // the system completes the connection; no one reads
  printer_testing::FullListener full;
  const std::string server = GetParam().wait == CupsWait::ForAnAnswer
                                 ? "127.0.0.1:" + std::to_string(ntohs(address.sin_port))
                                 : full.address();
  const std::string saved = cupsServer();
  cupsSetServer(server.c_str());
  PrinterSetup setup = console::openPrinterPorts(environmentOf({{"TAGWELL_LPT1", GetParam().setting},
                                                                {"TAGWELL_LPT_TIMEOUT", "60"},
                                                                {"TAGWELL_RENDER", TAGWELL_RENDER_BINARY}}));
  Printer printer(std::move(setup.ports[0]));
  printer_testing::OutsideStop stop;
  printer.setWaitWatch(&stop);
  stop.requestAfter(std::chrono::milliseconds(300));
  bool ended = false;
  std::uint16_t error = 0;
  try {
    error = errorOf([&] { printer.printText("JOHN"); });
  } catch (const printer_testing::Ended&) {
    ended = true;
  }
  cupsSetServer(saved.c_str());
  ::close(silent);
  ASSERT_TRUE(ended) << "error " << error;
  printer_testing::expectAnsweredInsideTheWait(stop);
}

INSTANTIATE_TEST_SUITE_P(Waits, CupsStopTest,
                         testing::Values(CupsStopCase{"NoAnswer", "cups:tagwell", CupsWait::ForAnAnswer},
                                         CupsStopCase{"ConnectionNotTaken", "cups:tagwell", CupsWait::ForTheConnection},
                                         CupsStopCase{"PdfNoAnswer", "cups-pdf:labels", CupsWait::ForAnAnswer},
                                         CupsStopCase{"PdfConnectionNotTaken", "cups-pdf:labels",
                                                      CupsWait::ForTheConnection}),
                         [](const testing::TestParamInfo<CupsStopCase>& info) { return std::string(info.param.name); });

}  // namespace
