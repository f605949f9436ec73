// Arbitrary bytes from the other side of the drawing helper's socket through the frame reader,
// taken in pieces whose sizes the input chooses.
//
// Input layout: byte 0 sets the size of the pieces (1 to 256); the rest is the stream.
//
// Checked: the same frames whether the stream comes in one piece or many; every frame of a
// known kind and within its kind's limit; the frames encoded again are the stream's start,
// byte for byte; a reader that is not broken holds back only the rest of one frame, and
// wanted() never asks past it; once broken, it stays broken.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frames.h"

namespace {

namespace protocol = render_protocol;

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<protocol::Frame> drain(protocol::FrameReader& reader) {
  std::vector<protocol::Frame> frames;
  while (std::optional<protocol::Frame> f = reader.next()) frames.push_back(std::move(*f));
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  protocol::FrameReader whole;
  whole.take(stream);
  const std::vector<protocol::Frame> once = drain(whole);

  protocol::FrameReader split;
  std::vector<protocol::Frame> pieces;
  bool wasBroken = false;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    split.take(stream.substr(at, piece));
    for (protocol::Frame& f : drain(split)) pieces.push_back(std::move(f));
    check(!wasBroken || split.broken());
    wasBroken = split.broken();
  }
  check(split.broken() == whole.broken());
  check(pieces.size() == once.size());

  std::string again;
  for (std::size_t i = 0; i < once.size(); ++i) {
    check(pieces[i].kind == once[i].kind && pieces[i].payload == once[i].payload);
    const std::optional<std::uint32_t> longest = protocol::longestPayload(once[i].kind);
    check(longest.has_value() && once[i].payload.size() <= *longest);
    again += protocol::frame(once[i].kind, once[i].payload);
  }
  check(stream.substr(0, again.size()) == again);
  if (!whole.broken()) {
    const std::size_t rest = stream.size() - again.size();
    check(whole.midFrame() == (rest > 0));
    check(whole.wanted() >= 1);
    // What is held back and what is still wanted make at most one frame.
    if (rest >= protocol::kHeaderSize) {
      std::uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(stream[again.size() + 1 + i])) << (8 * i);
      check(rest + whole.wanted() == protocol::kHeaderSize + length);
    } else {
      check(rest + whole.wanted() == protocol::kHeaderSize);
    }
  } else {
    check(whole.wanted() == 0 && !whole.next().has_value());
  }
  return 0;
}
