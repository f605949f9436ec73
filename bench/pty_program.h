#pragma once
// A program running in a pseudo-terminal, for the end-to-end figures: keys go in as the bytes
// a terminal sends, and everything the program writes is counted, time-stamped and rendered
// with libvterm so that a benchmark can tell when a screen or a prompt has appeared.

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class PtyProgram {
 public:
  struct Launch {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::vector<std::string> env;   // the whole environment, "NAME=value"
    std::string directory;          // the program's current directory
    int rows = 25;
    int columns = 80;
  };

  // Starts the program; throws std::runtime_error when it cannot.
  explicit PtyProgram(const Launch& launch);
  // A program still running is killed.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view bytes);
  void signal(int signalNumber);

  // Reads output until `done` holds for the rendered screen. False after `timeout`, or when
  // the program has ended without it holding.
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Reads output until none has come for `quiet` (or `limit` has passed).
  void drain(std::chrono::milliseconds quiet, std::chrono::milliseconds limit = 5s);
  // Reads everything until the program ends; its wait status, or nothing after `timeout`.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);

  // The rendered screen: row `n` (1-based) as UTF-8, trailing blanks kept.
  std::string row(int n) const;
  // The character shown at (row, column), 1-based; a blank cell is a space.
  char32_t cellAt(int row, int column) const;
  int cursorRow() const;     // 1-based
  int cursorColumn() const;  // 1-based
  bool cursorVisible() const { return cursorVisible_; }
  // The cursor shown at (row, column).
  bool cursorShownAt(int row, int column) const;
  // Non-blank cells on the screen, and cells up to the last non-blank one of each row.
  int nonBlankCells() const;
  int textCells() const;
  // The screen and cursor as text, for a report of what went wrong.
  std::string picture() const;

  std::uint64_t bytesReceived() const { return bytesReceived_; }
  pid_t pid() const { return child_; }
  // When the latest output was read.
  SteadyClock::time_point lastOutput() const { return lastOutput_; }
  bool running() const { return !waitStatus_.has_value(); }
  // "running", "exit N" or "signal N".
  std::string endText() const;

 private:
  // Waits up to `wait` for output and takes one read of it; false when no more can come.
  bool pump(std::chrono::milliseconds wait);
  void reap(bool block);

  static int onTermProp(VTermProp prop, VTermValue* value, void* self);
  static void onReply(const char* bytes, std::size_t length, void* self);

  int rows_;
  int columns_;
  int master_ = -1;
  pid_t child_ = -1;
  std::optional<int> waitStatus_;
  bool outputEnded_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  std::uint64_t bytesReceived_ = 0;
  SteadyClock::time_point lastOutput_{};
};

}  // namespace bench
