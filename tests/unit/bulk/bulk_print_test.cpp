// Printing label files from the command line: codes first, each label's copies, the column
// carried on, and a printer error that stops the run and names what was sent.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bulk/label_print_run.h"
#include "bulk/print_list.h"
#include "console/printer.h"
#include "console/printer_port.h"
#include "tests/support/recording_port.h"

namespace bulk_testing {
namespace {

struct Printed {
  int status;
  std::string bytes;
  std::string err;
  int jobs = 0;
  std::vector<std::string> titles;
};

using Preparation = std::function<void(testing_support::RecordingPort&)>;

Printed print(const std::vector<bulk::PrintLabel>& labels, const bulk::PrintRun& run,
              std::optional<std::size_t> failAt = std::nullopt, std::uint8_t status = 0,
              const Preparation& prepare = {}) {
  auto port = std::make_unique<testing_support::RecordingPort>();
  testing_support::RecordingPort& recording = *port;
  if (failAt) recording.failAt(*failAt, status);
  if (prepare) prepare(recording);
  console::Printer printer{std::move(port)};
  printer.setUp();
  std::ostringstream err;
  Printed printed{};
  printed.status = bulk::printLabels(labels, run, printer, err);
  printed.bytes = recording.text();
  printed.err = err.str();
  printed.jobs = recording.jobsEnded;
  for (const auto& title : recording.titles) printed.titles.push_back(title.text);
  return printed;
}

const std::vector<bulk::PrintLabel> kTwoLabels{
    {"WIDE.TGW", {std::string(80, 'w'), "2", "", "4", "phone is never printed"}},
    {"B.TGW", {"b1", "b2", "b3", "b4", ""}},
};

TEST(PrintRun, CodesGoFirstThenEachLabelsCopiesAsOneJob) {
  bulk::PrintRun run;
  run.codes = {0, 3};  // emphasized, then condensed
  run.copies = 2;
  const Printed printed = print(kTwoLabels, run);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(printed.jobs, 1);
  // After the codes the column stands at 1, so the 80-byte line does not fit: a line end
  // comes first, then the line, its automatic line end and its own.
  const std::string wide = "\r\n" + std::string(80, 'w') + "\r\n\r\n2\r\n\r\n4\r\n\r\n\r\n";
  const std::string wideAgain = std::string(80, 'w') + "\r\n\r\n2\r\n\r\n4\r\n\r\n\r\n";
  const std::string b = "b1\r\nb2\r\nb3\r\nb4\r\n\r\n\r\n";
  EXPECT_EQ(printed.bytes, "\x1b" "E\x07\x0f\x07" + wide + wideAgain + b + b);
  EXPECT_EQ(printed.titles, std::vector<std::string>{"2 labels (2 copies each)"});
  // One label's job is titled as the program titles its print run.
  EXPECT_EQ(print({kTwoLabels[1]}, bulk::PrintRun{}).titles, std::vector<std::string>{"b1 (1 copy)"});
}

TEST(PrintRun, PrinterErrorStopsTheRunAndNamesTheLabelsSentInFull) {
  using namespace console::printer_status;
  const std::size_t oneWide = 80 + 2 + 2 + 3 + 2 + 3 + 2 + 2;  // one copy of WIDE from column 0
  struct Case {
    const char* what;
    std::size_t copies;
    bool codes;
    std::size_t failAt;
    std::uint8_t status;
    std::string cause;  // what the port says of the failure
    std::string err;
    // What the stopped job's end fails with: a port that prints only what its job's end
    // confirms (a drawing helper that has gone) took the labels but printed none.
    console::JobFailure jobFailure = {};
  };
  const Case cases[] = {
      {"in the codes", 1, true, 1, kTimeOut, "",
       "tagwell print: LPT1: error 24 Device Timeout while sending the printer codes\n"
       "tagwell print: no label was sent in full\n"},
      {"in the first label", 1, false, 5, kIoError, "",
       "tagwell print: LPT1: error 25 Device Fault while printing WIDE.TGW\n"
       "tagwell print: no label was sent in full\n"},
      // The port's cause after the error, its control bytes shown harmlessly.
      {"with the port's cause", 1, false, 5, kIoError, "out\x1b[2J.prn: Permission denied",
       "tagwell print: LPT1: error 25 Device Fault while printing WIDE.TGW: out\\x1b[2J.prn: Permission denied\n"
       "tagwell print: no label was sent in full\n"},
      {"a queue that refuses jobs", 2, true, 0, kTimeOut, "the CUPS queue labels refuses jobs",
       "tagwell print: LPT1: error 24 Device Timeout while sending the printer codes: the CUPS queue labels refuses "
       "jobs\n"
       "tagwell print: no label was sent in full\n"},
      {"in the second label", 1, false, oneWide + 3, kIoError | kOutOfPaper, "",
       "tagwell print: LPT1: error 27 Out of Paper while printing B.TGW\n"
       "tagwell print: sent in full: WIDE.TGW\n"},
      {"in a later copy", 3, false, 3 * oneWide + 20, kIoError, "",
       "tagwell print: LPT1: error 25 Device Fault while printing B.TGW (copy 2 of 3)\n"
       "tagwell print: sent in full: WIDE.TGW (3 copies), B.TGW (1 copy)\n"},
      {"in a later copy, the job's end unconfirmed", 3, false, 3 * oneWide + 20, kIoError, "",
       "tagwell print: LPT1: error 25 Device Fault while printing B.TGW (copy 2 of 3)\n"
       "tagwell print: reached LPT1 but not confirmed printed (tagwell-render has ended): WIDE.TGW (3 copies), "
       "B.TGW (1 copy)\n",
       {kIoError, "tagwell-render has ended"}},
      {"in the first label, the job's end unconfirmed", 1, false, 5, kIoError, "",
       "tagwell print: LPT1: error 25 Device Fault while printing WIDE.TGW\n"
       "tagwell print: no label was sent in full\n",
       {kIoError, "tagwell-render has ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bulk::PrintRun run;
    run.copies = c.copies;
    if (c.codes) run.codes = {4};
    const Printed printed = print(kTwoLabels, run, c.failAt, c.status,
                                  [&c](testing_support::RecordingPort& port) {
                                    port.jobFailure = c.jobFailure;
                                    port.failureCause = c.cause;
                                  });
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.err, c.err);
    EXPECT_EQ(printed.bytes.size(), c.failAt);
    // What went out before the error is still handed on as a job.
    EXPECT_EQ(printed.jobs, 1);
  }
}

TEST(PrintRun, SignalStopsBetweenTwoLabels) {
  bulk::PrintRun run;
  run.copies = 2;
  int asked = 0;
  run.stopRequested = [&] { return ++asked == 4 ? 15 : 0; };
  const Printed printed = print(kTwoLabels, run);
  EXPECT_EQ(printed.status, 143);
  EXPECT_EQ(printed.err, "tagwell print: stopped by a signal before B.TGW (copy 2 of 2)\n");
  EXPECT_EQ(printed.bytes, std::string(80, 'w') + "\r\n\r\n2\r\n\r\n4\r\n\r\n\r\n" + std::string(80, 'w') +
                               "\r\n\r\n2\r\n\r\n4\r\n\r\n\r\nb1\r\nb2\r\nb3\r\nb4\r\n\r\n\r\n");
  EXPECT_EQ(printed.jobs, 1);
}

// The printer waits (a network printer that takes nothing, a helper that has stopped) when a
// signal asks the command to stop: the wait gives up with StopRequested, the run stops there.
TEST(PrintRun, SignalInAWaitOnThePrinterStopsTheRunThere) {
  struct Case {
    const char* name;
    std::size_t atByte;
    const char* told;
  };
  const std::string firstCopies = "\r\n" + std::string(80, 'w') + "\r\n\r\n2\r\n\r\n4\r\n\r\n\r\n";
  const Case cases[] = {
      {"in the codes", 1, "tagwell print: LPT2: stopped by a signal while sending the printer codes\n"},
      {"in a label", 3 + 2 * firstCopies.size() + 1,
       "tagwell print: LPT2: stopped by a signal while printing B.TGW (copy 1 of 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bulk::PrintRun run;
    run.codes = {0};
    run.copies = 2;
    run.port = "LPT2";
    const Printed printed = print(kTwoLabels, run, std::nullopt, 0, [&](testing_support::RecordingPort& port) {
      port.onByte = [&port, at = c.atByte](std::uint8_t) {
        if (port.offered == at) throw bulk::StopRequested{1};
      };
    });
    EXPECT_EQ(printed.status, 129);
    EXPECT_EQ(printed.err, c.told);
    EXPECT_EQ(printed.bytes.size(), c.atByte);
    EXPECT_EQ(printed.jobs, 1) << "what went out is still a job";
  }
}

// The job's end fails where the port writes a file of its own (a PDF): the command says what
// failed and ends with 1, though every byte went out.
TEST(PrintRun, AFailureAtTheJobsEndIsToldAndEndsWithOne) {
  const Printed printed = print(kTwoLabels, {}, std::nullopt, 0, [](testing_support::RecordingPort& port) {
    port.jobFailure = {console::printer_status::kIoError, "cannot write out/labels.pdf: No space left on device"};
  });
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err,
            "tagwell print: LPT1: error 25 Device Fault at the end of the print job: cannot write out/labels.pdf: No "
            "space left on device\n");
  EXPECT_EQ(printed.jobs, 1);
  EXPECT_EQ(printed.bytes, print(kTwoLabels, {}).bytes) << "every byte went out";
}

// A drawing port that had to fit a label's text says so; the command passes it on, made safe
// for a terminal, and the run still counts as printed.
TEST(PrintRun, TheLabelsThePortFittedAreToldAndTheRunSucceeds) {
  const Printed printed = print(kTwoLabels, {}, std::nullopt, 0, [](testing_support::RecordingPort& port) {
    port.reports = {"label 1 (\"WWW\xe2\x82\xac\"): narrowed to 13.4 characters an inch", "label 2 (\"\x1b[2J\"): cut"};
  });
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err,
            "tagwell print: LPT1: label 1 (\"WWW\xe2\x82\xac\"): narrowed to 13.4 characters an inch\n"
            "tagwell print: LPT1: label 2 (\"\\x1b[2J\"): cut\n");
}

// The list of names on standard input: one a line, CR LF or LF, blank lines passed over, read
// once however many "-" there are; a line longer than any name is refused as it comes.
TEST(PrintList, NamesReadOneALineAndALineTooLongRefused) {
  const std::string longest(bulk::kLongestListLine, 'A');
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    std::optional<std::vector<std::string>> names;
    std::string err;
  };
  const Case cases[] = {
      {"lines", {"X", "-", "Y", "-"}, "A\r\n\n  \t\nB", std::vector<std::string>{"X", "A", "B", "Y"}, ""},
      {"the longest line", {"-"}, longest + "\n", std::vector<std::string>{longest}, ""},
      {"one byte more", {"-"}, "A\n" + longest + "B\nC\n", std::nullopt,
       "tagwell print: standard input, line 2: longer than any label file name (over 1024 bytes)\n"},
      {"one byte more, no line end", {"-"}, longest + "B", std::nullopt,
       "tagwell print: standard input, line 1: longer than any label file name (over 1024 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringbuf in(c.input);
    std::ostringstream err;
    EXPECT_EQ(bulk::namesWithListsRead(c.arguments, in, err), c.names);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(PrintRun, CodesByNumberOrWord) {
  const std::pair<const char*, std::optional<std::size_t>> cases[] = {
      {"1", 0}, {"enhanced", 0}, {"2", 1}, {"alternate", 1}, {"3", 2}, {"elite", 2}, {"4", 3},
      {"condensed", 3}, {"5", 4}, {"reset", 4}, {"0", std::nullopt}, {"6", std::nullopt}, {"Elite", std::nullopt},
      {"", std::nullopt}, {"1.0", std::nullopt},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(bulk::printerCodeNamed(text), code) << text;
}

}  // namespace
}  // namespace bulk_testing
