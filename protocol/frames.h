#pragma once
// What the printer ports that print pictures of labels (pdf: and cups-pdf:) say to the helper
// that draws them, tagwell-render: it runs as a process of its own, so that the program never
// loads the drawing libraries, and talks over a socket joined to its standard input and output.
//
// Every message is a frame: one byte of kind, the payload's length as four bytes (least
// significant first), then the payload. Each kind has a longest payload of its own; a frame
// of a kind this build does not know, or longer than its kind allows, breaks the stream.
// Both sides encode and decode frames here, and the payloads of the messages in
// protocol/messages.h, and nowhere else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace render_protocol {

// The port to the helper.
constexpr char kBytes = 'D';       // printer bytes, in order
constexpr char kLabelStart = 'L';  // the next byte starts a label of the print run (no payload)
constexpr char kJobEnd = 'J';      // the print job has ended: write out what it finished
constexpr char kFinish = 'Q';      // the program ends: write out everything, the partial sheet too
constexpr char kMargins = 'M';     // from the next page on, the printer's margins: "TOP RIGHT BOTTOM LEFT\nSOURCE"
constexpr char kStockFor = 'S';    // before the first byte: the stock for the queue's media, "WIDTH HEIGHT\nSOURCE"

// The helper to the port.
constexpr char kReady = 'K';     // at start: "VERSION\nWIDTH HEIGHT" (the build, the stock's page in
                                 // points); later, empty: the job end is done
constexpr char kRefused = 'F';   // at start: "OPTION\tmessage" for a setting it cannot use
constexpr char kDocument = 'P';  // a PDF to print: "WIDTH HEIGHT\n" in points, then the PDF
constexpr char kFailed = 'E';    // the job end failed: one status byte, then a message
constexpr char kReport = 'R';    // before the answer to a job end: a label whose text was fitted
                                 // (narrowed, cut or left out), in words, UTF-8
constexpr char kStock = 'T';     // the answer to kStockFor: "WIDTH HEIGHT\nNAME", the stock's page
                                 // and name from now on (no name: none of that size, it stays)

// The build of the protocol, the payload of the helper's first kReady. A port refuses a helper
// that names another: the frames of two builds need not mean the same.
constexpr std::string_view kVersion = "tagwell-render protocol 3";

// The header before every payload.
constexpr std::size_t kHeaderSize = 5;

// The longest payload of a kind; nothing for a kind this build does not know.
std::optional<std::uint32_t> longestPayload(char kind);

// The longest run of printer bytes one kBytes frame carries; a longer run goes as several.
constexpr std::uint32_t kLongestBytes = 1u << 16;

// The header of a frame of `kind` with a payload of `size` bytes, to be followed by the payload.
std::string header(char kind, std::uint32_t size);
// A whole frame.
std::string frame(char kind, std::span<const std::uint8_t> payload = {});
std::string frame(char kind, std::string_view payload);

struct Frame {
  char kind = 0;
  std::string payload;
};

// Takes the bytes of a stream as they come, in pieces of any size, and gives back its frames.
// Once a broken frame has come the reader stays broken: nothing after it can be trusted.
class FrameReader {
 public:
  // The next whole frame from what has come; nothing while it is still coming or once broken.
  std::optional<Frame> next();
  // Takes bytes that came.
  void take(std::span<const std::uint8_t> bytes);
  void take(std::string_view bytes) {
    take(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // How many more bytes the frame under way needs at least (a header's rest, or the payload's);
  // what to ask the stream for.
  std::size_t wanted() const;
  bool broken() const { return broken_; }
  // Whether part of a frame has come and its rest not.
  bool midFrame() const { return !pending_.empty(); }

 private:
  void check();

  std::string pending_;
  bool broken_ = false;
};

}  // namespace render_protocol
