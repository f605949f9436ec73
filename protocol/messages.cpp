#include "protocol/messages.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace render_protocol {

namespace {

// "WIDTH HEIGHT" as both sides write a page: three decimals each.
std::string sizeText(PageSize page) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f %.3f", page.width, page.height);
  return text;
}

// A length beyond this (in points, some 350 m) is no page nor margin: it reads as nothing, so
// that every length read can be written back in the frames' form.
constexpr double kLongestLength = 1e6;
// A medium or stock smaller than a point each way is none (and would not survive the three
// decimals the frames write).
constexpr double kSmallestMedium = 1;

std::optional<double> numberIn(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || !(std::fabs(value) <= kLongestLength)) {
    return std::nullopt;
  }
  return value;
}

// Two numbers with one space between; nothing for anything else.
std::optional<PageSize> readSize(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<double> width = numberIn(text.substr(0, space));
  const std::optional<double> height = numberIn(text.substr(space + 1));
  if (!width || !height) return std::nullopt;
  return PageSize{*width, *height};
}

// A size and the line after it: "WIDTH HEIGHT\nTEXT"; nothing when the first line is not a size.
std::optional<std::pair<PageSize, std::string>> sizeAndLine(std::string_view payload) {
  const std::size_t line = payload.find('\n');
  const std::optional<PageSize> page = readSize(payload.substr(0, line));
  if (!page) return std::nullopt;
  return std::pair{*page, line == std::string_view::npos ? std::string() : std::string(payload.substr(line + 1))};
}

constexpr double kPointsPerMm = 72 / 25.4;

std::string millimetres(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f mm", points / kPointsPerMm);
  return text;
}

}  // namespace

std::string greetingFrame(PageSize page) { return frame(kReady, std::string(kVersion) + "\n" + sizeText(page)); }

Greeting readGreeting(std::string_view payload) {
  const std::size_t line = payload.find('\n');
  Greeting greeting{std::string(payload.substr(0, line)), std::nullopt};
  if (line == std::string_view::npos) return greeting;
  const std::optional<PageSize> page = readSize(payload.substr(line + 1));
  if (page && page->width > 0 && page->height > 0) greeting.page = page;
  return greeting;
}

std::string jobDoneFrame() { return frame(kReady); }

bool isJobDone(const Frame& frame) { return frame.kind == kReady && frame.payload.empty(); }

std::string refusalFrame(const Refusal& refusal) { return frame(kRefused, refusal.option + "\t" + refusal.message); }

Refusal readRefusal(std::string_view payload) {
  const std::size_t tab = payload.find('\t');
  if (tab == std::string_view::npos) return Refusal{std::string(payload), std::string(payload)};
  return Refusal{std::string(payload.substr(0, tab)), std::string(payload.substr(tab + 1))};
}

// The PDF may be large: it is copied once, into the frame.
std::string documentFrame(PageSize page, std::string_view pdf) {
  const std::string size = sizeText(page) + "\n";
  std::string bytes = header(kDocument, static_cast<std::uint32_t>(size.size() + pdf.size()));
  bytes.append(size);
  bytes.append(pdf);
  return bytes;
}

std::optional<Document> readDocument(std::string payload) {
  const std::size_t line = payload.find('\n');
  if (line == std::string::npos) return std::nullopt;
  const std::optional<PageSize> page = readSize(std::string_view(payload).substr(0, line));
  if (!page) return std::nullopt;
  payload.erase(0, line + 1);
  return Document{page->width, page->height, std::move(payload)};
}

std::string failureFrame(const Failure& failure) {
  return frame(kFailed, std::string(1, static_cast<char>(failure.status)) + failure.message);
}

std::optional<Failure> readFailure(std::string_view payload) {
  if (payload.empty()) return std::nullopt;
  return Failure{static_cast<std::uint8_t>(payload[0]), std::string(payload.substr(1))};
}

std::string reportFrame(std::string_view text) { return frame(kReport, text.substr(0, kLongestReport)); }

std::string readReport(std::string_view payload) { return std::string(payload); }

std::string marginsFrame(const PrinterMargins& margins) {
  const Margins& m = margins.margins;
  char text[128];
  std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f\n", m.top, m.right, m.bottom, m.left);
  return frame(kMargins, text + margins.source);
}

std::optional<PrinterMargins> readMargins(std::string_view payload) {
  const std::size_t line = payload.find('\n');
  std::string_view numbers = payload.substr(0, line);
  double values[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::size_t space = i < 3 ? numbers.find(' ') : numbers.size();
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<double> value = numberIn(numbers.substr(0, space));
    if (!value || *value < 0) return std::nullopt;
    values[i] = *value;
    numbers = numbers.substr(std::min(space + 1, numbers.size()));
  }
  return PrinterMargins{{values[0], values[1], values[2], values[3]},
                        line == std::string_view::npos ? std::string() : std::string(payload.substr(line + 1))};
}

bool leavesRoom(const Margins& margins, PageSize page) {
  return margins.left + margins.right < page.width && margins.top + margins.bottom < page.height;
}

std::string describeMargins(const Margins& m) {
  return millimetres(m.top) + " at the top, " + millimetres(m.right) + " at the right, " + millimetres(m.bottom) +
         " at the bottom and " + millimetres(m.left) + " at the left";
}

std::string stockForFrame(const MediumOffered& medium) {
  return frame(kStockFor, sizeText(medium.page) + "\n" + medium.source);
}

std::optional<MediumOffered> readStockFor(std::string_view payload) {
  const auto read = sizeAndLine(payload);
  if (!read || read->first.width < kSmallestMedium || read->first.height < kSmallestMedium) return std::nullopt;
  return MediumOffered{read->first, read->second};
}

std::string stockFrame(const StockTaken& stock) { return frame(kStock, sizeText(stock.page) + "\n" + stock.name); }

std::optional<StockTaken> readStock(std::string_view payload) {
  const auto read = sizeAndLine(payload);
  if (!read || read->first.width < kSmallestMedium || read->first.height < kSmallestMedium) return std::nullopt;
  return StockTaken{read->first, read->second};
}

}  // namespace render_protocol
