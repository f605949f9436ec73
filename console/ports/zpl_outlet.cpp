#include "console/ports/zpl_outlet.h"

#include <span>
#include <string_view>
#include <utility>

namespace console {

namespace {

// The end of each label's format.
constexpr std::string_view kFormatEnd = "^XZ";

std::int64_t formatsIn(std::string_view zpl) {
  std::int64_t count = 0;
  for (std::size_t at = zpl.find(kFormatEnd); at != std::string_view::npos; at = zpl.find(kFormatEnd, at + 1)) {
    ++count;
  }
  return count;
}

// What a status the port gave without words of its own means for a printer.
std::string statusInWords(std::uint8_t status) {
  if ((status & printer_status::kTimeOut) != 0) return "the printer took no byte within the printer time-out";
  if ((status & printer_status::kOutOfPaper) != 0) return "the printer is out of paper";
  return "the printer closed the connection or failed";
}

// "after 3 labels of the job were sent to it whole": what reached the destination's connection
// or file, which a printer that failed may not all have printed.
std::string labelsInWords(std::int64_t count) {
  if (count == 0) return "before any label of the job was sent to it whole";
  const std::string labels = count == 1 ? "1 label of the job was" : std::to_string(count) + " labels of the job were";
  return "after " + labels + " sent to it whole";
}

}  // namespace

ZplOutlet::ZplOutlet(std::unique_ptr<PrinterPort> printer, std::string destination)
    : printer_(std::move(printer)), destination_(std::move(destination)) {}

std::uint8_t ZplOutlet::takesJobs(double /*width*/, double /*height*/) {
  labelsSent_ = 0;
  failed_ = 0;
  return 0;
}

std::uint8_t ZplOutlet::print(const render_protocol::Document& document) {
  if (failed_ != 0) return failed_;
  const std::string_view zpl = document.pdf;
  const PortResult result =
      printer_->send(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zpl.data()), zpl.size()));
  labelsSent_ += formatsIn(zpl.substr(0, result.accepted));
  if (result.accepted == zpl.size()) {
    // The next page looks at the destination afresh, as a new print job does.
    printer_->endJob();
    return 0;
  }
  failed_ = result.status;
  std::string why = printer_->takeFailureCause();
  if (why.empty()) why = statusInWords(result.status);
  cause_ = destination_ + " failed " + labelsInWords(labelsSent_) + ": " + why;
  return failed_;
}

std::string ZplOutlet::takeFailureCause() { return std::exchange(cause_, std::string()); }

}  // namespace console
