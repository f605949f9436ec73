#pragma once
// Runs a program in a pseudo-terminal and renders everything it writes with libvterm, so
// that a test can look at the screen a user would see: rows of text, the cursor and
// whether it shows. Keys are sent as the bytes a terminal sends for them.

#include <termios.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

namespace e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 5s;

struct Position {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
  friend bool operator==(const Position&, const Position&) = default;
};
std::ostream& operator<<(std::ostream& out, const Position& p);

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
  std::string directory;          // current directory of the program
  int rows = 25;
  int columns = 80;
  Stream in, out, err;
};

// How the program ended, as text a test can compare: "exit 0", "signal 15", "running".
struct ProcessEnd {
  std::optional<int> waitStatus;
  std::string text() const;
};

class PtySession {
 public:
  explicit PtySession(Launch launch);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Names what the test is doing now; every failure report starts with it.
  void step(std::string name) { step_ = std::move(name); }
  const std::string& currentStep() const { return step_; }

  void send(std::string_view bytes);
  // Shows `bytes` on the terminal as if written there before the program started.
  void preload(std::string_view bytes) { feed(bytes.data(), bytes.size()); }
  void signal(int signalNumber);
  // Changes the window's size as a terminal emulator does; the program gets SIGWINCH.
  void resize(int rows, int columns);

  // Reads the program's output until `done` holds for the rendered screen, or fails after
  // `timeout` with a picture of the screen.
  testing::AssertionResult waitFor(const std::function<bool()>& done, std::string_view what,
                                   std::chrono::milliseconds timeout = kDefaultTimeout);
  // Row `n` reads exactly `text`, padded with spaces to the width.
  testing::AssertionResult waitForRow(int n, std::string_view text,
                                      std::chrono::milliseconds timeout = kDefaultTimeout);
  testing::AssertionResult waitForCursor(Position p,
                                         std::chrono::milliseconds timeout = kDefaultTimeout);
  // Reads everything the program still writes until it has ended; kills it after `timeout`.
  ProcessEnd waitExit(std::chrono::milliseconds timeout = kDefaultTimeout);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  std::string row(int n) const;  // 1-based, UTF-8, exactly `columns()` characters
  Position cursor() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool alternateScreenUsed() const { return alternateScreenUsed_; }
  int bells() const { return bells_; }
  std::size_t bytesReceived() const { return bytesReceived_; }
  // Every distinct content row `n` has shown, in order, as the output was rendered.
  const std::vector<std::string>& rowHistory(int n) const { return history_.at(n - 1); }
  std::string picture() const;  // the whole screen and cursor, for failure reports

  // Terminal modes of the pty when the program was started, and now (after the program
  // ended: as it left them).
  const termios& modesAtStart() const { return modesAtStart_; }
  termios modesNow() const;

 private:
  bool pump(std::chrono::milliseconds wait);  // false when nothing more can come
  void feed(const char* bytes, std::size_t length);
  void recordRows(int firstRow, int endRow);
  void reap(bool block);
  testing::AssertionResult failure(std::string_view what) const;

  static int onDamage(VTermRect rect, void* self);
  static int onMoveCursor(VTermPos pos, VTermPos old, int visible, void* self);
  static int onTermProp(VTermProp prop, VTermValue* value, void* self);
  static int onBell(void* self);
  static void onOutput(const char* bytes, std::size_t length, void* self);

  int rows_;
  int columns_;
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
  std::size_t bytesReceived_ = 0;
  std::vector<std::vector<std::string>> history_;
  std::string step_ = "start";
};

// Terminal modes as comparable text.
std::string modesText(const termios& modes);

// A screen as the test expects it: blank rows with texts placed at (row, column).
class ExpectedScreen {
 public:
  explicit ExpectedScreen(int rows = 25, int columns = 80);
  ExpectedScreen& put(int row, int column, std::string_view utf8);
  std::string row(int n) const;
  int rows() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<std::u32string> rows_;
};

// Compares every row; the report lists each row that differs.
testing::AssertionResult screenMatches(const PtySession& session, const ExpectedScreen& expected);
// Reads output until the screen is `expected` and, unless none is given, the cursor is at
// `cursor` (the place of a hidden cursor is nothing the user sees).
testing::AssertionResult waitForScreen(PtySession& session, const ExpectedScreen& expected,
                                       std::optional<Position> cursor,
                                       std::chrono::milliseconds timeout = kDefaultTimeout);

// `text` padded with spaces to `columns` characters (counted as UTF-8 code points).
std::string padded(std::string_view text, int columns = 80);
std::u32string fromUtf8(std::string_view text);
std::string toUtf8(std::u32string_view text);

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> read(std::string_view name) const;  // nullopt: no such file
  std::vector<std::string> names() const;                        // sorted

 private:
  std::string path_;
};

}  // namespace e2e
