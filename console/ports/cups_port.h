#pragma once
// A printer port that hands the bytes to a CUPS queue as raw jobs (application/vnd.cups-raw),
// for machines where CUPS owns the printer. The server is the one libcups finds by itself
// (CUPS_SERVER, client.conf, or the local scheduler).

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "console/ports/cups_library.h"
#include "console/printer_port.h"

typedef struct _http_s http_t;

namespace console {

class CupsPrinterPort final : public PrinterPort {
 public:
  // Nothing is connected yet: a job is opened at the first byte after a job end. An empty
  // queue name stands for the default destination.
  CupsPrinterPort(const CupsLibrary& cups, std::string queue, std::chrono::milliseconds timeout);
  // A job still open is closed, so that its bytes are printed.
  ~CupsPrinterPort() override;
  CupsPrinterPort(const CupsPrinterPort&) = delete;
  CupsPrinterPort& operator=(const CupsPrinterPort&) = delete;

  // A queue has no reset line, and no byte may go out at start.
  void initialise() override {}
  // Opens a job when none is open (a queue that is missing, stopped or not accepting jobs,
  // or a server that cannot be reached, is a time-out) and streams the bytes into it (a
  // refused write is an I/O error). A failure kept from the last job end comes first, as an
  // I/O error before any byte.
  PortResult send(std::span<const std::uint8_t> bytes) override;
  bool mayBlock() const override { return true; }
  // Closes the open job, which CUPS then prints; nothing when none is open. A failure that
  // CUPS reports only now is kept for the next send.
  void endJob() override;
  // The title of the jobs opened from now on; until the first, "TAGWELL".
  void nameJobs(const std::string& title) override;
  std::string takeFailureCause() override { return std::exchange(cause_, std::string()); }

 private:
  struct Job;
  // Connects, looks the queue up and opens a job; why it could not, in words, when any of it
  // fails (empty when the job is open).
  std::string openJob();
  void dropJob();
  // The waits inside libcups: the time-out runs from here, and libcups asks now and then
  // whether to go on waiting, which it does until the time-out or a request to end.
  void startWaiting();
  static int goOnWaiting(http_t* http, void* port);
  // A request to end that made libcups give up is answered once libcups has returned.
  void answerAnEnd();

  const CupsLibrary& cups_;
  std::string queue_;
  std::string title_;  // UTF-8, as IPP names are
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Job> job_;
  bool closeFailed_ = false;
  std::string cause_;  // of the last failed send, until taken
  std::chrono::steady_clock::time_point waitsEnd_{};
};

}  // namespace console
