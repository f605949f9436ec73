#pragma once
// Printing drawn labels through CUPS: each document goes to an ordinary queue (a laser, an
// inkjet, IPP Everywhere, a thermal label printer) as an application/pdf job whose media is
// the stock's page size. Every libcups call of the cups-pdf: port is in this file, through the
// table of the library loaded at start for the setting (cups_library.h).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/ports/cups_library.h"
#include "console/ports/pdf_port.h"

namespace console {

class CupsPdfOutlet final : public DocumentOutlet {
 public:
  // An empty queue name stands for the default destination. Nothing is connected yet.
  CupsPdfOutlet(const CupsLibrary& cups, std::string queue, std::chrono::milliseconds timeout);

  // Whether the queue is there, enabled and accepting jobs (a server that cannot be reached
  // takes none: a time-out), and whether its printer takes the page's size (an I/O error
  // when it does not, rather than a job that prints scaled).
  std::uint8_t takesJobs(double width, double height) override;
  // A queue or server that cannot be reached is a time-out, a job that CUPS breaks off or
  // refuses an I/O error.
  std::uint8_t print(const render_protocol::Document& document) override;
  // A connection gives up at once when a request to end comes.
  void setWaitWatch(WaitWatch* watch) override { watch_ = watch; }
  std::string takeFailureCause() override { return std::exchange(cause_, std::string()); }
  // From the PPD's ImageableArea or the printer's media-col-database, as libcups gives them.
  std::optional<render_protocol::PrinterMargins> margins() const override { return margins_; }
  // The first of the printer's media-ready and media-default that is of no standard size (a
  // PWG custom_ size, as the label sizes of label printers' PPDs are); nothing when all are
  // sheets.
  std::uint8_t loadedMedium(std::optional<render_protocol::MediumOffered>& medium) override;

 private:
  const CupsLibrary& cups_;
  std::string queue_;
  std::chrono::milliseconds timeout_;
  WaitWatch* watch_ = nullptr;
  std::string cause_;  // of the last failure, until taken
  std::optional<render_protocol::PrinterMargins> margins_;  // found by the last takesJobs
};

}  // namespace console
