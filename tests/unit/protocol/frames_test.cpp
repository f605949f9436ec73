// The frames the label program and its drawing helper speak: what one side encodes the other
// reads back, in pieces of any size, and a stream that breaks the protocol is broken at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/frames.h"

namespace {

namespace protocol = render_protocol;
using protocol::Frame;

std::vector<Frame> readAll(protocol::FrameReader& reader) {
  std::vector<Frame> frames;
  while (std::optional<Frame> frame = reader.next()) frames.push_back(*frame);
  return frames;
}

MATCHER_P2(IsFrame, kind, payload, "") { return arg.kind == kind && arg.payload == payload; }

TEST(RenderProtocol, FramesComeBackWholeHoweverTheStreamIsCut) {
  const std::string bytes(300, '\x1b');
  const std::string stream = protocol::frame(protocol::kLabelStart) + protocol::frame(protocol::kBytes, bytes) +
                             protocol::frame(protocol::kJobEnd) +
                             protocol::frame(protocol::kFailed, std::string("\x08") + "cannot write") +
                             protocol::frame(protocol::kReady, protocol::kVersion);
  for (std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{7}, stream.size()}) {
    protocol::FrameReader reader;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.take(std::string_view(stream).substr(at, piece));
      for (Frame& f : readAll(reader)) frames.push_back(f);
    }
    EXPECT_THAT(frames, testing::ElementsAre(IsFrame(protocol::kLabelStart, ""), IsFrame(protocol::kBytes, bytes),
                                             IsFrame(protocol::kJobEnd, ""),
                                             IsFrame(protocol::kFailed, "\x08" "cannot write"),
                                             IsFrame(protocol::kReady, std::string(protocol::kVersion))))
        << "in pieces of " << piece;
    EXPECT_FALSE(reader.broken());
    EXPECT_FALSE(reader.midFrame());
  }
}

TEST(RenderProtocol, WantedIsTheRestOfTheHeaderThenOfThePayload) {
  protocol::FrameReader reader;
  EXPECT_EQ(reader.wanted(), 5u);
  const std::string frame = protocol::frame(protocol::kBytes, std::string(1000, 'A'));
  reader.take(std::string_view(frame).substr(0, 3));
  EXPECT_EQ(reader.wanted(), 2u);
  reader.take(std::string_view(frame).substr(3, 10));
  EXPECT_EQ(reader.wanted(), 992u);
  EXPECT_FALSE(reader.next().has_value());
  reader.take(std::string_view(frame).substr(13));
  EXPECT_EQ(reader.wanted(), 0u);
  EXPECT_TRUE(reader.next().has_value());
  EXPECT_EQ(reader.wanted(), 5u);
}

struct Breaking {
  const char* name;
  std::string stream;
};

void PrintTo(const Breaking& c, std::ostream* out) { *out << c.name; }

class BrokenStreamTest : public testing::TestWithParam<Breaking> {};

// Judged at the header: nothing of a payload that can never be good is waited for or kept.
TEST_P(BrokenStreamTest, IsBrokenAtItsHeaderAndStaysBroken) {
  protocol::FrameReader reader;
  const std::string good = protocol::frame(protocol::kJobEnd);
  reader.take(good + GetParam().stream);
  EXPECT_TRUE(reader.next().has_value()) << "the frame before it is whole";
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_TRUE(reader.broken());
  EXPECT_EQ(reader.wanted(), 0u);
  reader.take(good);
  EXPECT_FALSE(reader.next().has_value()) << "nothing after a broken frame is read";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BrokenStreamTest,
    testing::Values(Breaking{"UnknownKind", protocol::header('Z', 0)},
                    Breaking{"KindZero", protocol::header('\0', 0)},
                    Breaking{"JobEndWithAPayload", protocol::frame(protocol::kJobEnd, "x")},
                    Breaking{"LabelStartWithAPayload", protocol::frame(protocol::kLabelStart, "x")},
                    Breaking{"BytesOverTheirLimit", protocol::header(protocol::kBytes, protocol::kLongestBytes + 1)},
                    Breaking{"AMessageOfAGigabyte", protocol::header(protocol::kFailed, 1u << 30)},
                    Breaking{"ADocumentOverItsLimit", protocol::header(protocol::kDocument, 0xffffffffu)}),
    [](const testing::TestParamInfo<Breaking>& info) { return std::string(info.param.name); });

TEST(RenderProtocol, EveryKindHasALimitAndTheBytesLimitIsTheLongestRunSent) {
  for (const char kind : {protocol::kBytes, protocol::kLabelStart, protocol::kJobEnd, protocol::kFinish,
                          protocol::kReady, protocol::kRefused, protocol::kDocument, protocol::kFailed, protocol::kReport}) {
    EXPECT_TRUE(protocol::longestPayload(kind).has_value()) << kind;
  }
  EXPECT_EQ(protocol::longestPayload(protocol::kBytes), protocol::kLongestBytes);
  protocol::FrameReader reader;
  reader.take(protocol::frame(protocol::kBytes, std::string(protocol::kLongestBytes, 'x')));
  EXPECT_TRUE(reader.next().has_value()) << "a run of the longest length is good";
}

}  // namespace
