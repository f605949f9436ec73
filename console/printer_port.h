#pragma once
// A printer port: takes raw bytes and reports the printer's status after them, in the PC
// parallel-printer layout.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/wait_watch.h"

namespace console {

namespace printer_status {
constexpr std::uint8_t kTimeOut = 1;
constexpr std::uint8_t kIoError = 8;
constexpr std::uint8_t kOutOfPaper = 32;
}  // namespace printer_status

// What failed at the end of a print job, for a port that finishes its jobs itself (writes a
// file, hands pages to a spooler): the status, 0 for nothing, and what it was in words.
struct JobFailure {
  std::uint8_t status = 0;
  std::string message;
};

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
  // What the failure of the last send that did not take every byte was, in words, for the
  // commands that tell it (the file and the host's reason, a queue that refuses jobs), once;
  // empty when the port cannot say. The program's screens show only the status's number.
  virtual std::string takeFailureCause() { return {}; }
  // The end of a print job: called before the program waits for a key and when it ends, so
  // that what was sent since the last end becomes one job for a port that prints in jobs.
  // Nothing for a port that takes bytes as a stream.
  virtual void endJob() {}
  // The failure the last job end found, once (then it is not reported at the next send
  // either); nothing for a port whose job ends cannot fail.
  virtual JobFailure takeJobFailure() { return {}; }
  // The program's end: what the port still has to do is done, and a failure of it, or of the
  // last job end that was not taken, is given back. Nothing for most ports.
  virtual JobFailure finish() { return takeJobFailure(); }
  // The print run's next byte starts a label: a mark beside the bytes, which stay as they
  // are, for a port that draws labels and places each on one of its own. Nothing for a port
  // that only passes the bytes on.
  virtual void startLabel() {}
  // What the port has to tell of the labels it printed since the last call (a label whose
  // text was narrowed or cut to fit), a line each, UTF-8; for a command that tells it. The
  // program's screens show none of it.
  virtual std::vector<std::string> takeReports() { return {}; }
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
