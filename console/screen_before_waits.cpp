#include "console/screen_before_waits.h"

namespace console {

std::optional<Key> KeysShowingScreen::waitKey() {
  screen_.sync();
  return keys_.waitKey();
}

void ClockShowingScreen::sleepUntil(TimePoint when) {
  screen_.sync();
  clock_.sleepUntil(when);
}

void ClockShowingScreen::pause(std::chrono::milliseconds length) {
  // Shown first, so that the whole pause is spent on the picture it is there to show.
  screen_.sync();
  clock_.pause(length);
}

DiskResult<Disk::Handle> DiskShowingScreen::openForReading(int drive, const std::string& host) {
  screen_.sync();
  return disk_.openForReading(drive, host);
}

DiskResult<std::size_t> DiskShowingScreen::readBlock(Handle file, Block block) {
  screen_.sync();
  return disk_.readBlock(file, block);
}

DiskResult<Disk::Handle> DiskShowingScreen::createTemporary(int drive, const std::string& host, SaveMode mode) {
  screen_.sync();
  return disk_.createTemporary(drive, host, mode);
}

int DiskShowingScreen::writeBlock(Handle file, ConstBlock block) {
  screen_.sync();
  return disk_.writeBlock(file, block);
}

// Two different syncs: the screen's updates the terminal, the disk's acts on the file and alone
// gives the result.
int DiskShowingScreen::sync(Handle file) {
  screen_.sync();
  return disk_.sync(file);
}

int DiskShowingScreen::renameOver(Handle file) {
  screen_.sync();
  return disk_.renameOver(file);
}

// The port is asked at every send and used unchecked, so it must not be null.
PortResult PortShowingScreen::send(std::span<const std::uint8_t> bytes) {
  if (port_->mayBlock()) screen_.sync();
  return port_->send(bytes);
}

// Takes over the port but only refers to the screen, which must outlive the result.
std::unique_ptr<PrinterPort> showingScreen(Screen& screen, std::unique_ptr<PrinterPort> port) {
  if (!port) return nullptr;
  return std::make_unique<PortShowingScreen>(screen, std::move(port));
}

}  // namespace console
