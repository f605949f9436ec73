#pragma once
// The contents of the helper's messages (see protocol/frames.h for the frames that carry
// them): each message is made into its frame and read back from its payload here, by the
// helper and the port alike. A payload that is not of its message's form reads as nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/frames.h"

namespace render_protocol {

// A page of the stock, in points.
struct PageSize {
  double width = 0;
  double height = 0;
};

// kReady at start: "VERSION\nWIDTH HEIGHT", the build of the protocol the helper speaks and
// the stock's page, each size with three decimals.
std::string greetingFrame(PageSize page);
struct Greeting {
  std::string version;            // the whole first line; a helper of another build says at least this
  std::optional<PageSize> page;   // nothing when the second line is not two sizes above 0
};
Greeting readGreeting(std::string_view payload);

// kReady later, with no payload: the job end is done.
std::string jobDoneFrame();
bool isJobDone(const Frame& frame);

// kRefused at start: "OPTION\tmessage", the helper's option whose value it cannot use (empty
// for none in particular) and why. A payload with no tab is the option and the message both.
struct Refusal {
  std::string option;
  std::string message;
};
std::string refusalFrame(const Refusal& refusal);
Refusal readRefusal(std::string_view payload);

// kDocument: "WIDTH HEIGHT\n" (the page in points, three decimals each), then the PDF (the
// ZPL, from a helper serving a zpl: port).
struct Document {
  double width = 0;
  double height = 0;
  std::string pdf;
};
std::string documentFrame(PageSize page, std::string_view pdf);
// Nothing when the first line is not two sizes.
std::optional<Document> readDocument(std::string payload);

// kFailed: one byte of printer status, then the message.
struct Failure {
  std::uint8_t status = 0;
  std::string message;
};
std::string failureFrame(const Failure& failure);
// Nothing for an empty payload.
std::optional<Failure> readFailure(std::string_view payload);

// kReport: a label whose text was fitted, in words (UTF-8). A report is a line; a first line
// of absurd length is not sent whole.
constexpr std::size_t kLongestReport = 1024;
std::string reportFrame(std::string_view text);
std::string readReport(std::string_view payload);

}  // namespace render_protocol
