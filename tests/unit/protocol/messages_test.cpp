// The contents of the helper's messages: what one side makes the other reads back the same,
// every payload byte as it goes over the wire, and a payload not of its message's form reads
// as nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/frames.h"
#include "protocol/helper_options.h"
#include "protocol/messages.h"

namespace {

namespace protocol = render_protocol;

// The one frame a message was made into.
protocol::Frame onlyFrame(const std::string& bytes) {
  protocol::FrameReader reader;
  reader.take(bytes);
  std::optional<protocol::Frame> frame = reader.next();
  EXPECT_TRUE(frame.has_value());
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_FALSE(reader.midFrame());
  return frame.value_or(protocol::Frame{});
}

// Each message as it goes over the wire: its kind and its payload byte for byte.
struct Wire {
  const char* name;
  std::string frame;
  char kind;
  std::string payload;
};

void PrintTo(const Wire& c, std::ostream* out) { *out << c.name; }

class WireTest : public testing::TestWithParam<Wire> {};

TEST_P(WireTest, IsItsKindAndPayload) {
  const protocol::Frame frame = onlyFrame(GetParam().frame);
  EXPECT_EQ(frame.kind, GetParam().kind);
  EXPECT_EQ(frame.payload, GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WireTest,
    testing::Values(
        Wire{"Greeting", protocol::greetingFrame({252, 72.5}), protocol::kReady,
             std::string(protocol::kVersion) + "\n252.000 72.500"},
        Wire{"JobDone", protocol::jobDoneFrame(), protocol::kReady, ""},
        Wire{"Refusal", protocol::refusalFrame({"--stock", "no such stock"}), protocol::kRefused,
             "--stock\tno such stock"},
        Wire{"Document", protocol::documentFrame({612, 792}, "%PDF-1.5\n\x01"), protocol::kDocument,
             "612.000 792.000\n%PDF-1.5\n\x01"},
        Wire{"Failure", protocol::failureFrame({8, "cannot write x.pdf"}), protocol::kFailed, "\x08" "cannot write x.pdf"},
        Wire{"Report", protocol::reportFrame("label 2: line 1 narrowed"), protocol::kReport, "label 2: line 1 narrowed"},
        Wire{"AReportOfAbsurdLengthIsCut", protocol::reportFrame(std::string(5000, 'r')), protocol::kReport,
             std::string(protocol::kLongestReport, 'r')},
        Wire{"Margins", protocol::marginsFrame({{16.56, 2.88, 4.32, 4.3}, "the CUPS queue dymo"}), protocol::kMargins,
             "16.560 2.880 4.320 4.300\nthe CUPS queue dymo"},
        Wire{"StockFor", protocol::stockForFrame({{78.96, 252}, "its medium"}), protocol::kStockFor,
             "78.960 252.000\nits medium"},
        Wire{"Stock", protocol::stockFrame({{79.37, 252.28}, "dymo-99010"}), protocol::kStock,
             "79.370 252.280\ndymo-99010"}),
    [](const testing::TestParamInfo<Wire>& info) { return std::string(info.param.name); });

TEST(Messages, WhatOneSideMakesTheOtherReadsBack) {
  const protocol::Greeting greeting = protocol::readGreeting(onlyFrame(protocol::greetingFrame({252.25, 72})).payload);
  EXPECT_EQ(greeting.version, protocol::kVersion);
  ASSERT_TRUE(greeting.page.has_value());
  EXPECT_DOUBLE_EQ(greeting.page->width, 252.25);
  EXPECT_DOUBLE_EQ(greeting.page->height, 72);

  EXPECT_TRUE(protocol::isJobDone(onlyFrame(protocol::jobDoneFrame())));
  EXPECT_FALSE(protocol::isJobDone(onlyFrame(protocol::greetingFrame({1, 1}))));
  EXPECT_FALSE(protocol::isJobDone(onlyFrame(protocol::frame(protocol::kRefused))));

  const protocol::Refusal refusal = protocol::readRefusal(onlyFrame(protocol::refusalFrame({"--start", "a\tb"})).payload);
  EXPECT_EQ(refusal.option, "--start");
  EXPECT_EQ(refusal.message, "a\tb") << "only the first tab ends the option";

  const std::string pdf = std::string("%PDF-1.5\n") + std::string(3, '\0') + "\n%%EOF\n";
  const std::optional<protocol::Document> document =
      protocol::readDocument(onlyFrame(protocol::documentFrame({288, 144.125}, pdf)).payload);
  ASSERT_TRUE(document.has_value());
  EXPECT_DOUBLE_EQ(document->width, 288);
  EXPECT_DOUBLE_EQ(document->height, 144.125);
  EXPECT_EQ(document->pdf, pdf);

  const std::optional<protocol::Failure> failure =
      protocol::readFailure(onlyFrame(protocol::failureFrame({32, "disk full"})).payload);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->status, 32);
  EXPECT_EQ(failure->message, "disk full");

  EXPECT_EQ(protocol::readReport(onlyFrame(protocol::reportFrame("é fitted")).payload), "é fitted");

  const std::optional<protocol::PrinterMargins> margins =
      protocol::readMargins(onlyFrame(protocol::marginsFrame({{16.5, 0, 4.25, 1}, "queue\nname"})).payload);
  ASSERT_TRUE(margins.has_value());
  EXPECT_EQ(margins->margins, (protocol::Margins{16.5, 0, 4.25, 1}));
  EXPECT_EQ(margins->source, "queue\nname") << "the source is the rest of the payload";

  const std::optional<protocol::MediumOffered> medium =
      protocol::readStockFor(onlyFrame(protocol::stockForFrame({{78.96, 252.5}, "w79h252"})).payload);
  ASSERT_TRUE(medium.has_value());
  EXPECT_DOUBLE_EQ(medium->page.width, 78.96);
  EXPECT_EQ(medium->source, "w79h252");
  const std::optional<protocol::StockTaken> none =
      protocol::readStock(onlyFrame(protocol::stockFrame({{252, 72}, ""})).payload);
  ASSERT_TRUE(none.has_value());
  EXPECT_DOUBLE_EQ(none->page.height, 72);
  EXPECT_EQ(none->name, "") << "no stock of the medium's size";
}

// A page is left to print on only while the margins of each pair of sides are less than it.
TEST(Messages, MarginsLeaveRoomOnlyInsideThePage) {
  const protocol::PageSize label{79, 252};
  EXPECT_TRUE(protocol::leavesRoom({16.56, 2.92, 4.32, 4.32}, label));
  EXPECT_TRUE(protocol::leavesRoom({}, label));
  EXPECT_FALSE(protocol::leavesRoom({126, 0, 126, 0}, label)) << "top and bottom meet";
  EXPECT_FALSE(protocol::leavesRoom({0, 40, 0, 40}, label)) << "the sides overlap";
  EXPECT_EQ(protocol::describeMargins({16.56, 2.92, 4.32, 0}),
            "5.84 mm at the top, 1.03 mm at the right, 1.52 mm at the bottom and 0.00 mm at the left");
}

// Payloads the helper never makes.
struct Malformed {
  const char* name;
  char kind;
  std::string payload;
};

void PrintTo(const Malformed& c, std::ostream* out) { *out << c.name; }

bool readsAsNothing(const Malformed& c) {
  switch (c.kind) {
    case protocol::kReady:
      return !protocol::readGreeting(c.payload).page.has_value();
    case protocol::kDocument:
      return !protocol::readDocument(c.payload).has_value();
    case protocol::kFailed:
      return !protocol::readFailure(c.payload).has_value();
    case protocol::kMargins:
      return !protocol::readMargins(c.payload).has_value();
    case protocol::kStockFor:
      return !protocol::readStockFor(c.payload).has_value();
    case protocol::kStock:
      return !protocol::readStock(c.payload).has_value();
    default:
      ADD_FAILURE() << "no reading of kind " << c.kind;
      return false;
  }
}

class MalformedTest : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedTest, ReadsAsNothing) { EXPECT_TRUE(readsAsNothing(GetParam())); }

const std::string kVersionLine = std::string(protocol::kVersion) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Payloads, MalformedTest,
    testing::Values(Malformed{"GreetingOfTheVersionAlone", protocol::kReady, std::string(protocol::kVersion)},
                    Malformed{"GreetingWithOneSize", protocol::kReady, kVersionLine + "252.000"},
                    Malformed{"GreetingWithWordsForSizes", protocol::kReady, kVersionLine + "wide tall"},
                    Malformed{"GreetingWithAZeroSize", protocol::kReady, kVersionLine + "252.000 0.000"},
                    Malformed{"GreetingWithANegativeSize", protocol::kReady, kVersionLine + "-252.000 72.000"},
                    Malformed{"GreetingWithMoreAfterTheSizes", protocol::kReady, kVersionLine + "252.000 72.000 9"},
                    Malformed{"GreetingWithTwoSpaces", protocol::kReady, kVersionLine + "252.000  72.000"},
                    Malformed{"DocumentWithoutASize", protocol::kDocument, "%PDF-1.5"},
                    Malformed{"DocumentWithOneSize", protocol::kDocument, "612.000\n%PDF-1.5"},
                    Malformed{"DocumentWithTheSizeAfterThePdf", protocol::kDocument, "%PDF-1.5\n612.000 792.000"},
                    Malformed{"FailureWithoutAStatus", protocol::kFailed, ""},
                    Malformed{"MarginsOfThreeSides", protocol::kMargins, "1.000 2.000 3.000\nq"},
                    Malformed{"MarginsOfFiveSides", protocol::kMargins, "1.000 2.000 3.000 4.000 5.000\nq"},
                    Malformed{"ANegativeMargin", protocol::kMargins, "1.000 -2.000 3.000 4.000\nq"},
                    Malformed{"MarginsInWords", protocol::kMargins, "top right bottom left"},
                    Malformed{"StockForWithoutASize", protocol::kStockFor, "w79h252"},
                    Malformed{"StockForAZeroSize", protocol::kStockFor, "0.000 252.000\nq"},
                    Malformed{"StockWithOneSize", protocol::kStock, "79.370\ndymo-99010"}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// A helper of another build names its version whatever else it says, so that the port can
// say which it is; a payload with no tab is a refusal all the same.
TEST(Messages, TheVersionAndARefusalReadFromAnyPayload) {
  EXPECT_EQ(protocol::readGreeting("tagwell-render protocol 1").version, "tagwell-render protocol 1");
  EXPECT_EQ(protocol::readGreeting("").version, "");
  EXPECT_EQ(protocol::readGreeting("v9\n1 2").version, "v9");
  const protocol::Refusal untabbed = protocol::readRefusal("cannot use it");
  EXPECT_EQ(untabbed.option, "cannot use it");
  EXPECT_EQ(untabbed.message, "cannot use it");
}

}  // namespace

namespace {

// The help of the label program is checked against the table of the emulated printer's
// settings as it is compiled; the check must see a variable named only as part of another.
TEST(SettingVariables, AHelpNamesEachAsAWordOfItsOwn) {
  EXPECT_TRUE(render_protocol::namesVariable("TAGWELL_STOCK, TAGWELL_STOCK_FIT", "TAGWELL_STOCK"));
  EXPECT_TRUE(render_protocol::namesVariable("TAGWELL_STOCK", "TAGWELL_STOCK"));
  EXPECT_FALSE(render_protocol::namesVariable("TAGWELL_STOCK_FIT TAGWELL_STOCK_START", "TAGWELL_STOCK"));
  EXPECT_FALSE(render_protocol::namesVariable("XTAGWELL_STOCK", "TAGWELL_STOCK"));
  std::string every;
  for (const render_protocol::SettingVariable& s : render_protocol::kSettingVariables) {
    every += std::string(s.variable) + "\n";
  }
  EXPECT_TRUE(render_protocol::namesEverySettingVariable(every));
  EXPECT_FALSE(render_protocol::namesEverySettingVariable(every.substr(every.find('\n') + 1)))
      << "without its first variable";
}

}  // namespace
