#pragma once
// In-memory stand-ins for the outside world: a clock that moves only when waited on, one that
// stands still and one on which every look takes a little time, a script of keys, a speaker
// and displays that record what reached them and a speaker that makes no sound, and a Break
// that never comes.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/break_control.h"
#include "console/clock.h"
#include "console/display.h"
#include "console/speaker.h"
#include "console/key.h"
#include "console/run_error.h"
#include "console/screen.h"

namespace testing_support {

class FakeClock final : public console::Clock {
 public:
  TimePoint now() override { return now_; }
  void sleepUntil(TimePoint when) override {
    if (when > now_) {
      slept_ += when - now_;
      now_ = when;
    }
  }
  console::Date today() override { return date_; }

  void advance(std::chrono::milliseconds by) { now_ += by; }
  void setDate(console::Date date) { date_ = date; }
  std::chrono::steady_clock::duration slept() const { return slept_; }

 private:
  TimePoint now_ = TimePoint{} + std::chrono::hours(1);
  std::chrono::steady_clock::duration slept_{};
  console::Date date_{1987, 3, 5};
};

// Time stands still and waits end at once: for measuring work without time in it.
class StillClock final : public console::Clock {
 public:
  TimePoint now() override { return TimePoint{}; }
  void sleepUntil(TimePoint) override {}
  console::Date today() override { return {1987, 3, 5}; }
};

struct Tone {
  int hertz;
  std::chrono::milliseconds length;
  std::chrono::steady_clock::time_point startedAt;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class RecordingSpeaker final : public console::Speaker {
 public:
  explicit RecordingSpeaker(console::Clock& clock) : clock_(clock) {}
  void startTone(int hertz, std::chrono::milliseconds length) override {
    tones.push_back(Tone{hertz, length, clock_.now()});
  }
  void silence() override { ++silenced; }

  std::vector<Tone> tones;
  int silenced = 0;

 private:
  console::Clock& clock_;
};

class SilentSpeaker final : public console::Speaker {
 public:
  void startTone(int, std::chrono::milliseconds) override {}
  void silence() override {}
};

// No Break is ever pending; a Ctrl-C typed to the keyboard still ends the program.
class NoBreaks final : public console::BreakControl {
 public:
  bool takeBreak() override { return false; }
  [[noreturn]] void endByBreak() override { throw console::ProgramEnded{0}; }
};

// Keys given as a script. A text stands for its bytes typed one by one. When the script runs
// out the key source throws, so a test that expects more answers than it gave fails at once.
struct ScriptRanOut {};

class ScriptedKeys final : public console::KeySource {
 public:
  using Item = std::variant<std::string, console::Key, console::NamedKey>;
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<Item> items) { add(items); }

  void add(std::initializer_list<Item> items);
  void addText(const std::string& text);
  void addKey(console::Key key) { keys_.push_back(key); }
  // Makes the next wait return nothing once, as a signal cutting a wait short does; the
  // function runs first (for example to press the Break).
  void addInterruption(std::function<void()> before);

  std::optional<console::Key> waitKey() override;
  std::size_t remaining() const { return keys_.size(); }
  int waits() const { return waits_; }

 private:
  struct Interruption {
    std::function<void()> before;
  };
  std::deque<std::variant<console::Key, Interruption>> keys_;
  int waits_ = 0;
};

// A display that counts how often it was brought up to date and keeps the last picture.
class RecordingDisplay final : public console::Display {
 public:
  void present(const console::Screen& screen) override {
    ++presents;
    lastRows.clear();
    for (int r = 1; r <= console::Screen::kRows; ++r) lastRows.push_back(screen.rowText(r));
  }
  int presents = 0;
  std::vector<std::string> lastRows;
};

// A display that keeps every picture it was shown, for states that pass (row 23 during the
// pause of the error recovery).
class HistoryDisplay final : public console::Display {
 public:
  void present(const console::Screen& screen) override {
    std::vector<std::string> rows;
    for (int r = 1; r <= console::Screen::kRows; ++r) rows.push_back(screen.rowText(r));
    pictures.push_back(std::move(rows));
  }
  bool everShowed(int row, const std::string& start) const {
    for (const auto& picture : pictures) {
      if (picture[static_cast<std::size_t>(row - 1)].rfind(start, 0) == 0) return true;
    }
    return false;
  }
  std::vector<std::vector<std::string>> pictures;
};

// A clock on which every look takes a little time, so that the screen's paced refresh shows
// each output item to the display, as a real run over time would.
class SteppingClock final : public console::Clock {
 public:
  TimePoint now() override { return inner_.now() + std::chrono::milliseconds(17) * ++looks_; }
  void sleepUntil(TimePoint when) override {
    const auto shift = std::chrono::milliseconds(17) * looks_;
    inner_.sleepUntil(when - shift);
  }
  console::Date today() override { return inner_.today(); }
  std::chrono::steady_clock::duration slept() const { return inner_.slept(); }

 private:
  FakeClock inner_;
  long looks_ = 0;
};

}  // namespace testing_support
