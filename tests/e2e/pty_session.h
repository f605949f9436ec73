#pragma once
// The program in a pseudo-terminal as a test sees it: the shared harness (tests/pty/), with
// waits that report what the test was doing and what the screen showed, and the screens a
// test expects.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/pty/pty_program.h"

namespace e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 5s;

struct Position {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
  friend bool operator==(const Position&, const Position&) = default;
};
std::ostream& operator<<(std::ostream& out, const Position& p);

using Stream = pty::Stream;
using Launch = pty::Launch;

// How the program ended, as text a test can compare: "exit 0", "signal 15", "running".
struct ProcessEnd {
  std::optional<int> waitStatus;
  std::string text() const { return pty::endText(waitStatus); }
};

// The shared pseudo-terminal harness with the test's own reports: each wait answers a
// testing::AssertionResult with the step the test was at and a picture of the screen.
class PtySession {
 public:
  explicit PtySession(Launch launch);
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Names what the test is doing now; every failure report starts with it.
  void step(std::string name) { step_ = std::move(name); }
  const std::string& currentStep() const { return step_; }

  void send(std::string_view bytes) { program_.send(bytes); }
  // Shows `bytes` on the terminal as if written there before the program started.
  void preload(std::string_view bytes) { program_.preload(bytes); }
  void signal(int signalNumber) { program_.signal(signalNumber); }
  // Changes the window's size as a terminal emulator does; the program gets SIGWINCH.
  void resize(int rows, int columns) { program_.resize(rows, columns); }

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

  int rows() const { return program_.rows(); }
  int columns() const { return program_.columns(); }
  std::string row(int n) const { return program_.row(n); }  // 1-based, UTF-8, exactly `columns()` characters
  Position cursor() const { return {program_.cursorRow(), program_.cursorColumn()}; }
  bool cursorVisible() const { return program_.cursorVisible(); }
  int cursorShape() const { return program_.cursorShape(); }  // VTERM_PROP_CURSORSHAPE_*
  bool alternateScreenUsed() const { return program_.alternateScreenUsed(); }
  int bells() const { return program_.bells(); }
  std::size_t bytesReceived() const { return program_.bytesReceived(); }
  // Every distinct content row `n` has shown, in order, as the output was rendered.
  const std::vector<std::string>& rowHistory(int n) const { return program_.rowHistory(n); }
  std::string picture() const { return program_.picture(); }  // the whole screen and cursor

  // Terminal modes of the pty when the program was started, and now (after the program
  // ended: as it left them).
  const termios& modesAtStart() const { return program_.modesAtStart(); }
  termios modesNow() const { return program_.modesNow(); }
  // Keys sent that the program has not read yet.
  int unreadInput() const { return program_.unreadInput(); }

 private:
  testing::AssertionResult failure(std::string_view what) const;

  pty::PtyProgram program_;
  std::string step_ = "start";
};

using pty::fromUtf8;
using pty::modesText;
using pty::toUtf8;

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
