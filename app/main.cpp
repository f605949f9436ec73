// The program's entry: reads the printer settings, takes the terminal, starts the console and
// device layer, and hands over to the label program. Every way out hands the terminal back.

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "app/bulk_commands.h"
#include "app/command_line.h"
#include "console/clock.h"
#include "console/posix/system_clock.h"
#include "console/directory.h"
#include "console/posix/posix_disk.h"
#include "console/error_numbers.h"
#include "console/error_trap.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/quoted.h"
#include "console/ports/port_settings.h"
#include "console/screen.h"
#include "console/screen_before_waits.h"
#include "console/terminal/signals.h"
#include "console/terminal/terminal.h"
#include "console/text_file.h"
#include "label/program/label_program.h"
#include "system/settings.h"

namespace {

// A reason the program cannot go on, on standard error. The reasons quote outside text
// themselves; a library's text is made safe here too, so nothing reaches the terminal raw.
void tellFailure(const std::exception& error) {
  std::fprintf(stderr, "tagwell: %s\n", console::escapedControls(error.what()).c_str());
}

// The machine's clock, with long waits cut into short ones so that a resize, a stop from
// outside or a request to end is acted on during the error recovery's pause too.
class TerminalClock final : public console::Clock {
 public:
  explicit TerminalClock(console::TerminalBackend& terminal) : terminal_(terminal) {}
  TimePoint now() override { return system_.now(); }
  void sleepUntil(TimePoint when) override {
    constexpr auto kSlice = std::chrono::milliseconds(50);
    for (auto t = system_.now(); t < when; t = system_.now()) {
      system_.sleepUntil(std::min(when, t + kSlice));
      terminal_.pollSignals();
    }
  }
  console::Date today() override { return system_.today(); }

 private:
  console::TerminalBackend& terminal_;
  console::SystemClock system_;
};

// The terminal's keys, with the print job of every printer ended before each wait: a run of
// copies, or one printer code, goes to a print spooler as one job.
class KeysEndingPrintJobs final : public console::KeySource {
 public:
  KeysEndingPrintJobs(console::KeySource& keys, std::array<console::Printer*, 3> printers)
      : keys_(keys), printers_(printers) {}
  // A job whose end failed (a PDF that could not be written) shows its error now, before the
  // wait, rather than at the next printing.
  std::optional<console::Key> waitKey() override {
    endPrintJobs(printers_);
    for (console::Printer* printer : printers_) printer->raiseJobFailure();
    return keys_.waitKey();
  }
  static void endPrintJobs(const std::array<console::Printer*, 3>& printers) {
    for (console::Printer* printer : printers) printer->endJob();
  }

 private:
  console::KeySource& keys_;
  std::array<console::Printer*, 3> printers_;
};

// What the printers' waits watch besides the printer: the terminal's signals and the keys
// typed (so that Ctrl-C is the Break there too) while the program has the terminal; once it is
// handed back, SIGINT (Ctrl-C at the shell's terminal), SIGTERM and SIGHUP of its own, each a
// request to end. From the stop on a request to end or the Break, and from such a request
// during the printers' last work, the program is stopping (see WaitWatch::stopping): the
// drawing helper is given a moment only, so that no stop waits on a helper that does not
// answer, and what it did not confirm is told.
class PrinterWaitWatch final : public console::WaitWatch {
 public:
  // `answerTerminal` answers the signals that came and a Break typed meanwhile.
  PrinterWaitWatch(console::TerminalBackend& terminal, std::function<void()> answerTerminal)
      : terminal_(terminal), answerTerminal_(std::move(answerTerminal)) {}
  ~PrinterWaitWatch() override {
    if (wake_ >= 0) ::close(wake_);
  }
  PrinterWaitWatch(const PrinterWaitWatch&) = delete;
  PrinterWaitWatch& operator=(const PrinterWaitWatch&) = delete;

  // Once the terminal is open, the waits wake for its keys too: one descriptor for both, an
  // epoll set of the signal pipe and the terminal. The terminal's entry wakes once and is armed
  // again after an answer that read the keys out; one that keeps reading (its end of input)
  // is left to the next wait for a key. Without the set the waits watch the signals alone.
  void watchKeys(int inFd) {
    inFd_ = inFd;
    wake_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event signals{EPOLLIN, {}};
    epoll_event keys{EPOLLIN | EPOLLONESHOT, {}};
    if (wake_ >= 0 && (::epoll_ctl(wake_, EPOLL_CTL_ADD, terminal_.wakeFd(), &signals) != 0 ||
                       ::epoll_ctl(wake_, EPOLL_CTL_ADD, inFd_, &keys) != 0)) {
      ::close(wake_);
      wake_ = -1;
    }
  }
  void markStopping() { stopping_ = true; }
  // The terminal is handed back: the requests to end are taken here from now on. Without a
  // signal pipe they keep their usual actions, which end the program at once too.
  void takeSignals() {
    try {
      signals_.installForCommand();
    } catch (const std::runtime_error&) {
    }
  }
  // The signal that came during the printers' last work, or 0.
  int signalAtTheEnd() const { return signals_.installed() ? console::SignalWatch::terminateSignal() : 0; }

  int wakeFd() const override {
    if (signals_.installed()) return signals_.wakeFd();
    return wake_ >= 0 && terminal_.isOpen() ? wake_ : terminal_.wakeFd();
  }
  void answer() override {
    if (signals_.installed()) {
      signals_.drain();
      if (signalAtTheEnd() != 0) markStopping();
      return;
    }
    if (wake_ < 0 || !terminal_.isOpen()) return terminal_.answer();
    answerTerminal_();
    pollfd input{inFd_, POLLIN, 0};
    epoll_event keys{EPOLLIN | EPOLLONESHOT, {}};
    if (::poll(&input, 1, 0) == 0) std::ignore = ::epoll_ctl(wake_, EPOLL_CTL_MOD, inFd_, &keys);
  }
  int* endFlag() override { return terminal_.endFlag(); }
  void cutOnEnd(int socket) override { terminal_.cutOnEnd(socket); }
  bool stopping() const override { return stopping_; }

 private:
  console::TerminalBackend& terminal_;
  std::function<void()> answerTerminal_;
  console::SignalWatch signals_;
  int wake_ = -1;
  int inFd_ = -1;
  bool stopping_ = false;
};

// The printers' last work once the terminal is handed back (a PDF written out whole): a
// failure of it, or of the last job end that the screen never showed, goes to standard
// error, and the program's status is then 1 (or that of the signal that cut it short).
int finishPrinters(const std::array<console::Printer*, 3>& printers, PrinterWaitWatch& watch, int status) {
  watch.takeSignals();
  for (std::size_t i = 0; i < printers.size(); ++i) {
    const console::JobFailure failure = printers[i]->finish();
    if (failure.status == 0) continue;
    const std::uint16_t number = console::Printer::errorForStatus(failure.status);
    std::fprintf(stderr, "tagwell: LPT%zu: %s: %s\n", i + 1, console::errorMessage(number).c_str(),
                 console::escapedControls(failure.message).c_str());
    if (status == 0) status = 1;
  }
  if (const int signo = watch.signalAtTheEnd(); signo != 0 && status < 128) status = 128 + signo;
  return status;
}

int runTagwell() {
  // The one source of the settings from outside, for every component that reads one.
  const host::Environment environment = host::processEnvironment();
  console::PrinterSetup ports;
  try {
    ports = console::openPrinterPorts(environment);
  } catch (const std::exception& error) {
    tellFailure(error);
    return 1;
  }

  console::TerminalBackend::Options terminalOptions;
  terminalOptions.environment = environment;
  // The character set typed characters arrive in, from the locale the environment names.
  terminalOptions.codeset = host::ctypeCodeset(environment);
  console::TerminalBackend terminal{terminalOptions};
  TerminalClock clock{terminal};
  console::Screen screen{clock, terminal};
  console::ErrorTrap trap{screen};
  // Work that waits long without keys (a huge file read through, a printer that keeps the
  // program waiting): a request to end or a Break ends the program meanwhile.
  const auto answerSignalsAndBreak = [&] {
    terminal.pollSignals();
    if (terminal.breakTyped()) trap.breakKey();
    if (trap.takeBreak()) trap.endByBreak();
  };
  PrinterWaitWatch printerWatch{terminal, answerSignalsAndBreak};
  // What the components may wait on (keys, a pause, the disk, a printer) shows the screen
  // first; see screen_before_waits.h.
  console::Printer lpt1{console::showingScreen(screen, std::move(ports.ports[0]))};
  console::Printer lpt2{console::showingScreen(screen, std::move(ports.ports[1]))};
  console::Printer lpt3{console::showingScreen(screen, std::move(ports.ports[2]))};
  const std::array<console::Printer*, 3> printers{&lpt1, &lpt2, &lpt3};
  KeysEndingPrintJobs terminalKeys{terminal, printers};
  console::KeysShowingScreen keys{screen, terminalKeys};
  console::ClockShowingScreen pauses{screen, clock};
  console::Keyboard keyboard{screen, keys, trap};
  console::PosixDisk hostDisk;
  console::DiskShowingScreen disk{screen, hostDisk};
  console::TextFile files{disk, screen, keyboard, printers};
  console::Directory directory{disk, screen, files};

  terminal.setBreakFlag(&trap.breakFlag());
  terminal.setOnTerminate([&trap](int signo) { trap.terminate(128 + signo); });
  try {
    terminal.open();
  } catch (const std::exception& error) {
    tellFailure(error);
    return 1;
  }
  screen.setDisplay(&terminal);
  printerWatch.watchKeys(terminalOptions.inFd);
  for (console::Printer* printer : printers) {
    printer->setBeforeBlocking([&] { terminal.pollSignals(); });
    // A request to end from outside is answered while the printer keeps the program waiting.
    printer->setWaitWatch(&printerWatch);
  }
  files.setLongReadWatch(answerSignalsAndBreak);
  trap.connect({
      [&] {
        for (console::Printer* printer : printers) printer->setUp();
      },
      [&] {
        if (trap.stopAsked()) printerWatch.markStopping();
        KeysEndingPrintJobs::endPrintJobs(printers);
        files.closeAll();
      },
      [&] { terminal.handBack(); },
  });

  label::Program program{label::Console{screen, keyboard, lpt1, files, directory, trap, pauses}, {}};
  int status = 1;
  try {
    trap.startLayer();
    label::run(program);
  } catch (const console::ProgramEnded& ended) {
    status = ended.status;
  } catch (const std::exception& error) {
    // Nothing of the program's own raises these; should one come (memory exhausted), the
    // label being saved is dropped rather than half written, and the terminal given back.
    files.abandonAll();
    terminal.handBack();
    tellFailure(error);
  }
  // A request to end that came while the stop was under way cuts the printers' last work short too.
  if (trap.stopAsked()) printerWatch.markStopping();
  return finishPrinters(printers, printerWatch, status);
}

}  // namespace

int main(int argc, char** argv) {
  // `tagwell import`, `export` and `print` are commands of their own.
  if (argc > 1) {
    if (const auto command = app::bulkCommandNamed(argv[1])) return app::runBulkCommand(*command, argc - 1, argv + 1);
  }
  if (const std::optional<int> status = app::answerCommandLine(argc, argv)) return *status;
  return runTagwell();
}
