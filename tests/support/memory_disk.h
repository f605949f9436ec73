#pragma once
// Stand-ins for the file code that need no test framework (the fuzz targets use them too): a
// disk held in memory that can be told to fail, and the console pieces a TextFile is built
// over (the label files and the commands need only the disk).

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/disk.h"
#include "console/disk_name.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/run_error.h"
#include "console/screen.h"
#include "tests/support/fakes.h"
#include "tests/support/recording_port.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;
using console::DiskResult;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A disk held in memory: the files of drive C in the order they were first made. Any
// operation can be made to fail with a host error code, the writes at a chosen block.
class MemoryDisk final : public console::Disk {
 public:
  std::vector<std::string> order;  // the directory's own order
  std::map<std::string, Bytes> files;
  std::map<std::string, bool> others;  // names that are not regular files

  // Failures to inject: the host error code, 0 for none.
  int createErr = 0;
  int openErr = 0;
  int listErr = 0;
  int removeErr = 0;
  int syncErr = 0;
  int renameErr = 0;
  int readErr = 0;
  int readErrAtBlock = 0;   // 1 for the first block read of the run
  int writeErr = 0;
  int writeErrAtBlock = 0;  // 1 for the first block written of the run

  int blockReads = 0;
  int blockWrites = 0;
  int syncs = 0;
  int renames = 0;

  void add(const std::string& name, const Bytes& data) {
    if (!files.count(name) && !others.count(name)) order.push_back(name);
    files[name] = data;
  }
  void add(const std::string& name, const std::string& data) { add(name, bytesOf(data)); }
  void addOther(const std::string& name) {
    order.push_back(name);
    others[name] = true;
  }
  // The names of the saves still under way, as temporary files.
  std::size_t temporaries() const { return saves_.size(); }

  DiskResult<Handle> openForReading(int drive, const std::string& host) override {
    if (int err = reach(drive)) return {err};
    if (openErr) return {openErr};
    if (!console::isPlainHostName(host) || !files.count(host)) return {ENOENT};
    readers_[next_] = Reader{files[host], 0};
    return {0, next_++};
  }
  DiskResult<std::size_t> readBlock(Handle file, console::Block block) override {
    ++blockReads;
    if (readErr && blockReads >= readErrAtBlock) return {readErr};
    Reader& r = readers_.at(file);
    const std::size_t n = std::min(block.size(), r.data.size() - r.at);
    std::copy_n(r.data.begin() + static_cast<std::ptrdiff_t>(r.at), n, block.begin());
    r.at += n;
    return {0, n};
  }
  void closeReading(Handle file) override { readers_.erase(file); }

  DiskResult<Handle> createTemporary(int drive, const std::string& host, console::SaveMode mode) override {
    if (int err = reach(drive)) return {err};
    if (!console::isPlainHostName(host)) return {EINVAL};
    if (createErr) return {createErr};
    saves_[next_] = Save{host, {}, mode};
    return {0, next_++};
  }
  int writeBlock(Handle file, console::ConstBlock block) override {
    ++blockWrites;
    if (writeErr && blockWrites >= writeErrAtBlock) return writeErr;
    Bytes& data = saves_.at(file).data;
    data.insert(data.end(), block.begin(), block.end());
    return 0;
  }
  int sync(Handle) override {
    ++syncs;
    return syncErr;
  }
  int renameOver(Handle file) override {
    ++renames;
    if (renameErr) return renameErr;
    Save& save = saves_.at(file);
    if (save.mode == console::SaveMode::NewName && (files.count(save.target) || others.count(save.target))) return EEXIST;
    add(save.target, save.data);
    saves_.erase(file);
    return 0;
  }
  void removeTemporary(Handle file) override { saves_.erase(file); }

  DiskResult<console::FileKind> inspect(int drive, const std::string& host) override {
    if (int err = reach(drive)) return {err};
    if (files.count(host)) return {0, console::FileKind::Regular};
    if (others.count(host)) return {0, console::FileKind::Other};
    return {0, console::FileKind::None};
  }
  int remove(int drive, const std::string& host) override {
    if (int err = reach(drive)) return err;
    if (removeErr) return removeErr;
    if (!files.erase(host)) return ENOENT;
    std::erase(order, host);
    return 0;
  }
  DiskResult<std::vector<console::DirEntry>> list(int drive) override {
    if (int err = reach(drive)) return {err};
    if (listErr) return {listErr};
    DiskResult<std::vector<console::DirEntry>> result;
    for (const std::string& name : order) result.value.push_back({name, files.count(name) > 0});
    return result;
  }

 private:
  struct Reader {
    Bytes data;
    std::size_t at = 0;
  };
  struct Save {
    std::string target;
    Bytes data;
    console::SaveMode mode = console::SaveMode::Replace;
  };
  static int reach(int drive) { return drive == console::kCurrentDrive ? 0 : ENOMEDIUM; }

  std::map<Handle, Reader> readers_;
  std::map<Handle, Save> saves_;
  Handle next_ = 100;
};

// The console a TextFile writes to and reads from: the screen, scripted keys, LPT1 and LPT2
// recording their bytes, and no LPT3.
struct FileConsole {
  FakeClock clock;
  RecordingSpeaker speaker{clock};
  console::Screen screen{clock, speaker};
  ScriptedKeys keys;
  NoBreaks breaks;
  console::Keyboard keyboard{screen, keys, breaks};
  // Owned by the printers.
  RecordingPort& port1 = *new RecordingPort;
  RecordingPort& port2 = *new RecordingPort;
  console::Printer printer1{std::unique_ptr<console::PrinterPort>(&port1)};
  console::Printer printer2{std::unique_ptr<console::PrinterPort>(&port2)};
  console::Printer printer3{nullptr};
  const Bytes& lpt1 = port1.received;
  const Bytes& lpt2 = port2.received;

  FileConsole() { screen.start(); }
  std::array<console::Printer*, 3> printers() { return {&printer1, &printer2, &printer3}; }
};

}  // namespace testing_support
