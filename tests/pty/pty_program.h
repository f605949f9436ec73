#pragma once
// A program running in a pseudo-terminal, its output rendered with libvterm: keys go in as the
// bytes a terminal sends, and everything the program writes is counted, time-stamped and kept
// as the screen a person would see (rows of text, the cursor and its mark, bells, the
// alternate screen). The end-to-end tests and the end-to-end benchmarks both stand on it; it
// knows nothing of either.

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pty {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where one of the program's standard streams goes.
struct Stream {
  enum class Kind { Terminal, DevNull, File } kind = Kind::Terminal;
  std::string path;  // for File: created (truncated) in the child
  static Stream terminal() { return {}; }
  static Stream devNull() { return {Kind::DevNull, {}}; }
  static Stream file(std::string path) { return {Kind::File, std::move(path)}; }
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // the whole environment, "NAME=value"
  std::string directory;          // the program's current directory
  int rows = 25;
  int columns = 80;
  Stream in, out, err;
  // Keep every distinct content of each row as the output is rendered (rowHistory); it costs
  // a look at the row on every change, so timing runs leave it off.
  bool recordRows = false;
};

class PtyProgram {
 public:
  using Launch = pty::Launch;

  // Starts the program; throws std::runtime_error when it cannot.
  explicit PtyProgram(const Launch& launch);
  // A program still running is killed.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(std::string_view bytes);
  // Shows `bytes` on the terminal as if written there before the program started.
  void preload(std::string_view bytes) { feed(bytes.data(), bytes.size()); }
  void signal(int signalNumber);
  void kill();  // SIGKILL, and the program reaped
  // Changes the window's size as a terminal emulator does; the program gets SIGWINCH.
  void resize(int rows, int columns);

  // Waits up to `wait` for output and renders what one read brings; false when nothing more
  // can come (the program has ended and its output is all read).
  bool pump(std::chrono::milliseconds wait);
  // Reads output until `done` holds for the rendered screen. False after `timeout`, or when
  // the program has ended without it holding.
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Reads output until none has come for `quiet` (or `limit` has passed).
  void drain(std::chrono::milliseconds quiet, std::chrono::milliseconds limit = 5s);
  // Reads everything until the program ends; its wait status, or nothing after `timeout`
  // (the program is left running).
  std::optional<int> waitExit(std::chrono::milliseconds timeout);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Row `n` (1-based) as UTF-8, exactly `columns()` characters.
  std::string row(int n) const;
  // The character shown at (row, column), 1-based; a blank cell is a space.
  char32_t cellAt(int row, int column) const;
  int cursorRow() const;     // 1-based
  int cursorColumn() const;  // 1-based
  bool cursorVisible() const { return cursorVisible_; }
  bool cursorShownAt(int row, int column) const;
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool alternateScreenUsed() const { return alternateScreenUsed_; }
  int bells() const { return bells_; }
  // Non-blank cells on the screen, and cells up to the last non-blank one of each row.
  int nonBlankCells() const;
  int textCells() const;
  // Every distinct content row `n` has shown, in order (with Launch::recordRows).
  const std::vector<std::string>& rowHistory(int n) const { return history_.at(static_cast<std::size_t>(n - 1)); }
  // The screen and cursor as text, for a report of what went wrong.
  std::string picture() const;

  std::uint64_t bytesReceived() const { return bytesReceived_; }
  // When the latest output was read.
  SteadyClock::time_point lastOutput() const { return lastOutput_; }
  pid_t pid() const { return child_; }
  bool running() const { return !waitStatus_.has_value(); }
  const std::optional<int>& waitStatus() const { return waitStatus_; }
  // "running", "exit N" or "signal N".
  std::string endText() const;

  // Terminal modes of the pty when the program was started, and now (after the program
  // ended: as it left them).
  const termios& modesAtStart() const { return modesAtStart_; }
  termios modesNow() const;
  // Bytes sent to the program that it has not read yet (0 once it has ended).
  int unreadInput() const;

 private:
  void feed(const char* bytes, std::size_t length);
  void recordRows(int firstRow, int endRow);
  void reap(bool block);

  static int onDamage(VTermRect rect, void* self);
  static int onTermProp(VTermProp prop, VTermValue* value, void* self);
  static int onBell(void* self);
  static void onReply(const char* bytes, std::size_t length, void* self);

  int rows_;
  int columns_;
  bool recording_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can be read and the output survives the exit
  pid_t child_ = -1;
  std::optional<int> waitStatus_;
  termios modesAtStart_{};
  std::optional<termios> modesAtExit_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;  // the terminal's own before the program
  bool alternateScreenUsed_ = false;
  int bells_ = 0;
  std::uint64_t bytesReceived_ = 0;
  SteadyClock::time_point lastOutput_{};
  std::vector<std::vector<std::string>> history_;
};

// Exit text of a wait status: "exit N", "signal N"; "running" for none.
std::string endText(const std::optional<int>& waitStatus);

// Terminal modes as comparable text.
std::string modesText(const termios& modes);

std::u32string fromUtf8(std::string_view text);
std::string toUtf8(std::u32string_view text);

}  // namespace pty
