#pragma once
// A printer port: takes raw bytes and reports the printer's status after them, in the PC
// parallel-printer layout.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/wait_watch.h"

namespace console {

namespace printer_status {
constexpr std::uint8_t kTimeOut = 1;
constexpr std::uint8_t kIoError = 8;
constexpr std::uint8_t kOutOfPaper = 32;
}  // namespace printer_status

struct PortResult {
  std::size_t accepted = 0;  // bytes taken with a clean status, from the first on
  std::uint8_t status = 0;   // when accepted < size: the status the next byte drew
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // The initialise signal at start; resets the printer to its power-on settings.
  virtual void initialise() = 0;
  // Hands the bytes to the printer in order, stopping at the first byte whose status shows
  // a time-out, an I/O error or an empty paper tray with an I/O error.
  virtual PortResult send(std::span<const std::uint8_t> bytes) = 0;
  // Whether a send may wait on the printer (a device or a network), so the screen must be
  // brought up to date before it.
  virtual bool mayBlock() const { return false; }
  // The end of a print job: called before the program waits for a key and when it ends, so
  // that what was sent since the last end becomes one job for a port that prints in jobs.
  // Nothing for a port that takes bytes as a stream.
  virtual void endJob() {}
  // What the print jobs opened from now on print, in the PC character set, for a port whose
  // jobs have titles (a spooler's queue listing shows them). Nothing for the others.
  virtual void nameJobs(const std::string& /*title*/) {}

  // What the port's waits watch besides the printer, so that a request to end from outside
  // is answered at once; none: they wait on the printer alone.
  virtual void setWaitWatch(WaitWatch* watch) { watch_ = watch; }

 protected:
  WaitWatch* watch_ = nullptr;
};

}  // namespace console
