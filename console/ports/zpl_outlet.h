#pragma once
// Printing drawn labels on a Zebra printer without CUPS: the helper hands each page back as
// ZPL, a format a label, and the bytes go to the printer through the port of its destination
// (a file, a device, a network printer's socket) with that port's time-out and statuses.

#include <cstdint>
#include <memory>
#include <string>

#include "console/ports/pdf_port.h"
#include "console/printer_port.h"

namespace console {

class ZplOutlet final : public DocumentOutlet {
 public:
  // `destination` names the printer in messages, as the setting gave it.
  ZplOutlet(std::unique_ptr<PrinterPort> printer, std::string destination);

  // A Zebra printer takes every label size; a new job may send again after a failed one.
  std::uint8_t takesJobs(double width, double height) override;
  // Sends the page's formats; 0 or the status of the port's failure. Once a page of the job
  // has failed, the job's later pages are not sent, so that no label of a job comes after one
  // that is missing.
  std::uint8_t print(const render_protocol::Document& document) override;
  void setWaitWatch(WaitWatch* watch) override { printer_->setWaitWatch(watch); }
  std::string takeFailureCause() override;

 private:
  std::unique_ptr<PrinterPort> printer_;
  std::string destination_;
  std::int64_t labelsSent_ = 0;  // of the job, each sent whole
  std::uint8_t failed_ = 0;      // the status that stopped the job
  std::string cause_;            // of the failure, until taken
};

}  // namespace console
