#pragma once
// The console pieces a TextFile and a Directory stand on, for the commands that run without
// a terminal: a screen nothing shows, a clock that never moves, no keys and no Break.

#include <chrono>
#include <optional>

#include "console/directory.h"
#include "console/disk.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/key.h"
#include "console/screen.h"
#include "console/run_error.h"
#include "console/text_file.h"

namespace bulk {

class FileLayer {
 public:
  explicit FileLayer(console::Disk& disk) : files(disk, screen_, keyboard_, {nullptr, nullptr, nullptr}), directory(disk, screen_, files) {}

 private:
  class StillClock final : public console::Clock {
   public:
    TimePoint now() override { return {}; }
    void sleepUntil(TimePoint) override {}
    console::Date today() override { return {}; }
  };
  class Silence final : public console::Speaker {
   public:
    void startTone(int, std::chrono::milliseconds) override {}
    void silence() override {}
  };
  // The keyboard device is never opened by the commands; should it be, its data ends at once.
  class NoKeys final : public console::KeySource {
   public:
    std::optional<console::Key> waitKey() override { return console::Key::character(26); }
  };
  class NoBreaks final : public console::BreakControl {
   public:
    bool takeBreak() override { return false; }
    [[noreturn]] void endByBreak() override { throw console::ProgramEnded{130}; }
  };

  StillClock clock_;
  Silence speaker_;
  console::Screen screen_{clock_, speaker_};
  NoKeys keys_;
  NoBreaks breaks_;
  console::Keyboard keyboard_{screen_, keys_, breaks_};

 public:
  console::TextFile files;
  console::Directory directory;
};

}  // namespace bulk
