#pragma once
// The one place that brings the terminal up to date with the screen before the program may
// wait: for a key, through a pause, on the disk or on a printer. The entry puts these
// wrappers around the key source, the clock, the disk and the printer ports it hands to the
// components, so that whatever led to a wait is on the terminal during it; the components
// themselves never bring the screen up to date.

#include <memory>

#include "console/clock.h"
#include "console/disk.h"
#include "console/key.h"
#include "console/printer_port.h"
#include "console/screen.h"

namespace console {

class KeysShowingScreen final : public KeySource {
 public:
  KeysShowingScreen(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}
  std::optional<Key> waitKey() override;

 private:
  Screen& screen_;
  KeySource& keys_;
};

// Only the waits show the screen; the time and the date are passed through.
class ClockShowingScreen final : public Clock {
 public:
  ClockShowingScreen(Screen& screen, Clock& clock) : screen_(screen), clock_(clock) {}
  TimePoint now() override { return clock_.now(); }
  void sleepUntil(TimePoint when) override;
  void pause(std::chrono::milliseconds length) override;
  Date today() override { return clock_.today(); }

 private:
  Screen& screen_;
  Clock& clock_;
};

// Opening, reading and writing out a label file may wait on the host's file system, so the
// screen is shown first. Giving a file up (closing what was read, dropping a save) is what an
// error or the end cleans up with, and shows nothing new. The listing, the look-up and the
// deletion of the main screen and the delete question are passed through too: the screen they
// belong to is shown whole at the question that follows, and a picture half drawn before the
// listing would only cost the terminal a second pass over the same rows.
class DiskShowingScreen final : public Disk {
 public:
  DiskShowingScreen(Screen& screen, Disk& disk) : screen_(screen), disk_(disk) {}

  DiskResult<Handle> openForReading(int drive, const std::string& host) override;
  DiskResult<std::size_t> readBlock(Handle file, Block block) override;
  void closeReading(Handle file) override { disk_.closeReading(file); }
  DiskResult<Handle> createTemporary(int drive, const std::string& host, SaveMode mode) override;
  int writeBlock(Handle file, ConstBlock block) override;
  int sync(Handle file) override;
  int renameOver(Handle file) override;
  void removeTemporary(Handle file) override { disk_.removeTemporary(file); }
  DiskResult<FileKind> inspect(int drive, const std::string& host) override { return disk_.inspect(drive, host); }
  int remove(int drive, const std::string& host) override { return disk_.remove(drive, host); }
  DiskResult<std::vector<DirEntry>> list(int drive) override { return disk_.list(drive); }

 private:
  Screen& screen_;
  Disk& disk_;
};

// Only a port that may block (a device or a network) waits; one that only appends to a file
// is passed through as it is.
class PortShowingScreen final : public PrinterPort {
 public:
  PortShowingScreen(Screen& screen, std::unique_ptr<PrinterPort> port) : screen_(screen), port_(std::move(port)) {}
  void initialise() override { port_->initialise(); }
  PortResult send(std::span<const std::uint8_t> bytes) override;
  bool mayBlock() const override { return port_->mayBlock(); }
  void endJob() override { port_->endJob(); }
  JobFailure takeJobFailure() override { return port_->takeJobFailure(); }
  JobFailure finish() override { return port_->finish(); }
  void startLabel() override { port_->startLabel(); }
  std::vector<std::string> takeReports() override { return port_->takeReports(); }
  void nameJobs(const std::string& title) override { port_->nameJobs(title); }
  void setWaitWatch(WaitWatch* watch) override { port_->setWaitWatch(watch); }

 private:
  Screen& screen_;
  std::unique_ptr<PrinterPort> port_;
};

// The port wrapped, or nothing for a printer the machine does not have.
std::unique_ptr<PrinterPort> showingScreen(Screen& screen, std::unique_ptr<PrinterPort> port);

}  // namespace console
