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

// kMargins: "TOP RIGHT BOTTOM LEFT\nSOURCE", the edges of the page as fed that the printer
// cannot print on, in points (three decimals each), and whose they are in words ("the CUPS
// queue labels"). The helper draws every glyph of the pages from then on inside them.
struct Margins {
  double top = 0;
  double right = 0;
  double bottom = 0;
  double left = 0;
  bool operator==(const Margins&) const = default;
};
struct PrinterMargins {
  Margins margins;
  std::string source;
};
std::string marginsFrame(const PrinterMargins& margins);
// Nothing when the first line is not four lengths of 0 or more (and of no absurd size).
std::optional<PrinterMargins> readMargins(std::string_view payload);
// Whether the margins leave some of a page of that size to print on.
bool leavesRoom(const Margins& margins, PageSize page);
// "5.84 mm at the top, 1.03 mm at the right, 1.52 mm at the bottom and 1.52 mm at the left".
std::string describeMargins(const Margins& margins);

// kStockFor: "WIDTH HEIGHT\nSOURCE", the size of the medium a queue has loaded, in points, and
// what it is in words ("the CUPS queue dymo's medium w79h252"). Sent only before the first
// byte, when no stock was set: the helper takes a label stock of that size.
struct MediumOffered {
  PageSize page;
  std::string source;
};
std::string stockForFrame(const MediumOffered& medium);
// Nothing when the first line is not a size of at least a point each way.
std::optional<MediumOffered> readStockFor(std::string_view payload);

// kStock, the answer: "WIDTH HEIGHT\nNAME", the stock's page from now on and its name, empty
// when no stock is of the medium's size (the stock stays as it was).
struct StockTaken {
  PageSize page;
  std::string name;
};
std::string stockFrame(const StockTaken& stock);
std::optional<StockTaken> readStock(std::string_view payload);

}  // namespace render_protocol
