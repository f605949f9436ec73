// The printer's byte stream and column against a port whose status is set byte by byte.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/run_error.h"
#include "tests/support/raised_error.h"
#include "tests/support/recording_port.h"

namespace {

using testing_support::errorOf;

using console::Printer;
using console::PrinterPort;
using console::RunError;
using console::Text;
using Bytes = std::vector<std::uint8_t>;

using testing_support::RecordingPort;

// Converting a char to an unsigned byte wraps modulo 256, so "\xff" becomes 255 even where char is
// signed.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Bytes kLineEnd{13, 10};

class PrinterTest : public testing::Test {
 protected:
  // Brings the column to `column` with printable bytes, then forgets what was sent.
  void startAt(int column) {
    // Works for columns 0 to 79: an 80th byte would draw the automatic line end and put the column
    // back to 0. For 0 the text is empty and nothing is sent.
    printer.printText(Text(static_cast<std::size_t>(column), 'x'));
    // A failed assertion here returns from this helper alone, so the calling test still runs on.
    ASSERT_EQ(printer.printerColumn(), column);
    // The port's count of offered bytes is not reset, which is why tests that start here place a
    // failure relative to port->offered.
    port->received.clear();
  }

  // The printer takes ownership, so this pointer is a view that stays valid while the printer
  // lives and must not be deleted here. It is declared first because the printer's initialiser
  // reads it.
  RecordingPort* port = new RecordingPort;
  Printer printer{std::unique_ptr<PrinterPort>(port)};
};

struct StreamCase {
  const char* name;
  int startColumn;
  std::vector<Text> texts;
  bool endLine;
  Bytes sent;
  int columnAfter;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class PrinterStreamTest : public PrinterTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(PrinterStreamTest, SendsTheBytesAndKeepsTheColumn) {
  const StreamCase& c = GetParam();
  startAt(c.startColumn);
  // Every text is a call of its own and gets its own fit test, so joining two texts into one could
  // change the stream.
  for (const Text& t : c.texts) printer.printText(t);
  if (c.endLine) printer.endLine();
  EXPECT_EQ(port->received, c.sent);
  EXPECT_EQ(printer.printerColumn(), c.columnAfter);
}

const Text k80(80, 'A');
const Text k81(81, 'A');

// The fit test adds the text's length in bytes to the column, control codes included: 75 + 6 = 81
// exceeds 80, so a line end goes first, while 75 + 5 = 80 stays. Counting is a separate matter:
// ESC, BEL and the like do not advance the column, so those five bytes end at 79. From column 0 a
// text of 81 is not moved but broken after its 80th byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterStreamTest,
    testing::Values(
        StreamCase{"EmptyTextSendsNothing", 0, {""}, false, {}, 0},
        StreamCase{"EmptyLineIsTheLineEndAlone", 0, {""}, true, kLineEnd, 0},
        StreamCase{"EndLineKeepsNothingOfTheColumn", 37, {}, true, kLineEnd, 0},
        StreamCase{"Exactly80GetAnAutomaticLineEndThenTheirOwn", 0, {k80}, true, bytesOf(k80) + kLineEnd + kLineEnd, 0},
        StreamCase{"The81stByteGoesOnTheNextLine", 0, {k81}, true,
                   bytesOf(k80) + kLineEnd + bytesOf("A") + kLineEnd, 0},
        StreamCase{"At1ALineOf80StartsOnANewLine", 1, {k80}, false, kLineEnd + bytesOf(k80) + kLineEnd, 0},
        StreamCase{"At75SixBytesOfWhichFourPrintableDoNotFit", 75, {"AB\x1b\aCD"}, false,
                   kLineEnd + bytesOf("AB\x1b\aCD"), 4},
        StreamCase{"At75FiveBytesFit", 75, {"AB\x1b" "CD"}, false, bytesOf("AB\x1b" "CD"), 79},
        StreamCase{"At78TwoBytesFitAndEndTheLine", 78, {"AB"}, false, bytesOf("AB") + kLineEnd, 0},
        StreamCase{"At79OneByteEndsTheLine", 79, {"Z"}, false, bytesOf("Z") + kLineEnd, 0},
        StreamCase{"MenuCodesGoOutUnchangedAndCountTheirLetter", 0, {"\x1b", "E", "\a"}, false, Bytes{27, 69, 7}, 1},
        StreamCase{"ShiftInAndBellDoNotCount", 10, {"\x0f", "\a"}, false, Bytes{15, 7}, 10},
        StreamCase{"CarriageReturnInsideATextGetsItsLineFeed", 0, {"AB\rCD"}, false,
                   bytesOf("AB") + kLineEnd + bytesOf("CD"), 2},
        StreamCase{"LineFeedInsideATextGoesAloneAndKeepsTheColumn", 0, {"AB\nCD"}, false, bytesOf("AB\nCD"), 4},
        StreamCase{"BytesFrom127UpArePrintable", 0, {"\x7f\x80\xff"}, false, Bytes{127, 128, 255}, 3},
        StreamCase{"TheColumnCarriesOverFromTextToText", 0, {"ABC", "DE"}, false, bytesOf("ABCDE"), 5}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(PrinterWithoutPort, RaisesDeviceUnavailableBeforeAnything) {
  Printer printer{nullptr};
  printer.setUp();
  EXPECT_FALSE(printer.available());
  // Even an empty text raises 68, so the check for a port comes before the shortcut for having
  // nothing to send.
  EXPECT_EQ(errorOf([&] { printer.printText(""); }), 68);
  EXPECT_EQ(errorOf([&] { printer.printText("LINE 1"); }), 68);
  EXPECT_EQ(errorOf([&] { printer.endLine(); }), 68);
  EXPECT_EQ(printer.printerColumn(), 0);
}

TEST_F(PrinterTest, SetUpGivesTheInitialiseSignalAndSendsNoByte) {
  EXPECT_TRUE(printer.available());
  printer.setUp();
  EXPECT_EQ(port->initialised, 1);
  EXPECT_TRUE(port->received.empty());
  // Tests that give failAt a bare position such as 3 rely on this count starting at 0.
  EXPECT_EQ(port->offered, 0u);
}

struct StatusCase {
  std::uint8_t status;
  std::uint16_t error;  // 0: no error, every byte goes out
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << "status " << int(c.status); }

class PrinterStatusTest : public PrinterTest, public testing::WithParamInterface<StatusCase> {};

// Bits: 1 time-out, 8 I/O error, 32 out of paper. The third byte of the text draws the status.
TEST_P(PrinterStatusTest, StopsAtTheByteThatDrewTheStatus) {
  const StatusCase& c = GetParam();
  startAt(5);
  // Positions count from 0 over the port's life: after startAt(5), A is byte 5, B is byte 6 and C
  // is byte 7.
  port->failAt(port->offered + 2, c.status);
  EXPECT_EQ(errorOf([&] { printer.printText("ABCDE"); }), c.error);
  if (c.error == 0) {
    EXPECT_EQ(port->received, bytesOf("ABCDE"));
    // Status 32 by itself raises nothing, so all five bytes count: 5 + 5 = 10.
    EXPECT_EQ(printer.printerColumn(), 10);
  } else {
    EXPECT_EQ(port->received, bytesOf("AB"));
    // The two accepted bytes have already moved the column, 5 + 2 = 7, and the error does not take
    // that back.
    EXPECT_EQ(printer.printerColumn(), 7);
  }
}

// The I/O error bit is looked at first: with out of paper it gives 27 (40 and 41), without it 25
// (8 and 9). Otherwise the time-out bit gives 24, with or without paper (1 and 33).
INSTANTIATE_TEST_SUITE_P(Statuses, PrinterStatusTest,
                         testing::Values(StatusCase{32 | 8, 27}, StatusCase{32 | 8 | 1, 27}, StatusCase{8, 25},
                                         StatusCase{8 | 1, 25}, StatusCase{1, 24}, StatusCase{32 | 1, 24},
                                         StatusCase{32, 0}),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                           return "Status" + std::to_string(info.param.status) + "Error" +
                                  std::to_string(info.param.error);
                         });

TEST_F(PrinterTest, ACarriageReturnWhoseLineFeedFailsLeavesTheColumn) {
  // A, B and the carriage return are bytes 0 to 2, so byte 3 is the line feed. The column goes
  // back to 0 once both bytes of a line end are out, hence it stays at 2.
  port->failAt(3, 1);
  EXPECT_EQ(errorOf([&] { printer.printText("AB\rCD"); }), 24);
  EXPECT_EQ(port->received, (Bytes{'A', 'B', 13}));
  EXPECT_EQ(printer.printerColumn(), 2);
}

TEST_F(PrinterTest, AFailedEndLineLeavesTheColumn) {
  startAt(12);
  port->failAt(port->offered + 1, 8);
  EXPECT_EQ(errorOf([&] { printer.endLine(); }), 25);
  EXPECT_EQ(port->received, Bytes{13});
  EXPECT_EQ(printer.printerColumn(), 12);
}

TEST_F(PrinterTest, AFailedFitTestLineEndSendsNothingOfTheText) {
  startAt(75);
  // 75 + 6 = 81 calls for a line end first, and this position is its carriage return, so the text
  // is given up before A.
  port->failAt(port->offered, 8 | 32);
  EXPECT_EQ(errorOf([&] { printer.printText("ABCDEF"); }), 27);
  EXPECT_TRUE(port->received.empty());
  EXPECT_EQ(printer.printerColumn(), 75);
}

// The 80th byte went out, its automatic line end did not: the head stands at the end of the
// line, so the next text starts with a line end.
TEST_F(PrinterTest, AFailedAutomaticLineEndMakesTheNextTextStartANewLine) {
  port->failAt(80, 1);
  EXPECT_EQ(errorOf([&] { printer.printText(k80); }), 24);
  EXPECT_EQ(port->received, bytesOf(k80));
  EXPECT_EQ(printer.printerColumn(), 80);
  port->received.clear();
  printer.printText("X");
  // The column stands at 80, so 80 + 1 = 81 fails the fit test; the line end resets it to 0 and X
  // makes it 1.
  EXPECT_EQ(port->received, kLineEnd + bytesOf("X"));
  EXPECT_EQ(printer.printerColumn(), 1);
}

TEST_F(PrinterTest, NothingIsRetriedAfterAFailure) {
  port->failAt(1, 8);
  EXPECT_EQ(errorOf([&] { printer.printText("ABC"); }), 25);
  // B was refused and C given up with it. The new text carries on from column 1 without either of
  // them.
  printer.printText("Z");
  EXPECT_EQ(port->received, bytesOf("AZ"));
  EXPECT_EQ(printer.printerColumn(), 2);
}

TEST_F(PrinterTest, TheScreenIsBroughtUpToDateBeforeAPortThatMayWait) {
  for (const bool blocking : {false, true}) {
    SCOPED_TRACE(blocking);
    port->blocking = blocking;
    std::vector<std::size_t> sentWhenCalled;
    // The callback refers to a vector of this pass and stays set afterwards, so the next pass must
    // replace it before it prints.
    printer.setBeforeBlocking([&] { sentWhenCalled.push_back(port->received.size()); });
    const std::size_t before = port->received.size();
    printer.printText("");
    printer.printText("AB");
    printer.endLine();
    if (blocking) {
      // The empty text makes no call. In the second pass the port already holds the four bytes of
      // the first, so the two calls see 4 and 6.
      EXPECT_THAT(sentWhenCalled, testing::ElementsAre(before, before + 2));
    } else {
      EXPECT_TRUE(sentWhenCalled.empty());
    }
  }
}

}  // namespace
