#include "protocol/frames.h"

namespace render_protocol {

namespace {

// Each kind with its longest payload. The printer bytes go in runs the port cuts; the
// answers and refusals are a line of text; a document is one PDF of finished pages.
struct KindLimit {
  char kind;
  std::uint32_t longest;
};
constexpr std::uint32_t kLongestMessage = 1u << 16;
constexpr KindLimit kKinds[] = {
    {kBytes, kLongestBytes}, {kLabelStart, 0},           {kJobEnd, 0},         {kFinish, 0},
    {kReady, kLongestMessage}, {kRefused, kLongestMessage}, {kDocument, 1u << 30}, {kFailed, kLongestMessage},
    {kReport, kLongestMessage}, {kMargins, kLongestMessage}, {kStockFor, kLongestMessage}, {kStock, kLongestMessage},
};

std::uint32_t sizeIn(std::string_view header) {
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[1 + i])) << (8 * i);
  return size;
}

}  // namespace

std::optional<std::uint32_t> longestPayload(char kind) {
  for (const KindLimit& k : kKinds) {
    if (k.kind == kind) return k.longest;
  }
  return std::nullopt;
}

std::string header(char kind, std::uint32_t size) {
  std::string bytes(kHeaderSize, '\0');
  bytes[0] = kind;
  for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<char>(size >> (8 * i));
  return bytes;
}

std::string frame(char kind, std::string_view payload) {
  std::string bytes = header(kind, static_cast<std::uint32_t>(payload.size()));
  bytes.append(payload);
  return bytes;
}

std::string frame(char kind, std::span<const std::uint8_t> payload) {
  return frame(kind, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
}

void FrameReader::take(std::span<const std::uint8_t> bytes) {
  if (broken_) return;
  pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  check();
}

// A header is judged as soon as it is whole, before its payload comes: a stream that would
// make the reader keep a gigabyte for an unknown kind is broken at its fifth byte.
void FrameReader::check() {
  if (broken_ || pending_.size() < kHeaderSize) return;
  const std::optional<std::uint32_t> longest = longestPayload(pending_[0]);
  if (!longest || sizeIn(pending_) > *longest) {
    broken_ = true;
    pending_.clear();
  }
}

std::optional<Frame> FrameReader::next() {
  if (broken_ || pending_.size() < kHeaderSize) return std::nullopt;
  const std::size_t total = kHeaderSize + sizeIn(pending_);
  if (pending_.size() < total) return std::nullopt;
  Frame got{pending_[0], pending_.substr(kHeaderSize, total - kHeaderSize)};
  pending_.erase(0, total);
  check();
  return got;
}

std::size_t FrameReader::wanted() const {
  if (broken_) return 0;
  if (pending_.size() < kHeaderSize) return kHeaderSize - pending_.size();
  const std::size_t total = kHeaderSize + sizeIn(pending_);
  return pending_.size() < total ? total - pending_.size() : 0;
}

}  // namespace render_protocol
