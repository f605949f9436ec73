/*
 * Starts a child on a pseudo-terminal, feeds its output to libvterm and answers questions about
 * the resulting screen. Output moves only while a wait runs: waitFor and waitExit call pump, pump
 * reads the master and hands the bytes to feed, and libvterm's callbacks then update the cursor,
 * bell and row history state before feed returns. The accessors read that state without fetching
 * anything, so a test sends keys, waits, and only then looks. The parent keeps its own slave
 * descriptor until reap has collected the child; closing it there is what lets pump see the end of
 * the output. ExpectedScreen and the UTF-8 helpers build the text that rows are compared with.
 */
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// In the child, between fork and exec: only async-signal-safe calls.
void redirect(const Stream& stream, int fd, int flags) {
  // login_tty has already put the terminal on descriptors 0, 1 and 2, so a Terminal stream needs
  // nothing more.
  if (stream.kind == Stream::Kind::Terminal) return;
  const char* path = stream.kind == Stream::Kind::DevNull ? "/dev/null" : stream.path.c_str();
  // Descriptors 0 to 2 are all taken at this point, so the new one is above them and closing it
  // after dup2 cannot close the target. The mode 0644 matters only when the flags hold O_CREAT.
  int opened = ::open(path, flags, 0644);
  if (opened < 0) ::_exit(126);
  ::dup2(opened, fd);
  ::close(opened);
}

// The pointers lead into the strings' own buffers, so `texts` must stay alive and unchanged until
// execve. The closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(row " << p.row << ", column " << p.column << ")";
}

// Decodes the raw status from waitpid: on Linux 256 gives "exit 1" and 15 gives "signal 15". An
// empty status means the child has not been collected yet, which can be true for a moment after it
// has really ended.
std::string ProcessEnd::text() const {
  if (!waitStatus) return "running";
  if (WIFEXITED(*waitStatus)) return "exit " + std::to_string(WEXITSTATUS(*waitStatus));
  if (WIFSIGNALED(*waitStatus)) return "signal " + std::to_string(WTERMSIG(*waitStatus));
  return "status " + std::to_string(*waitStatus);
}

PtySession::PtySession(Launch launch)
    : rows_(launch.rows), columns_(launch.columns), history_(launch.rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The size is set as the pty is made, so the program finds the right window on its first query
  // and needs no SIGWINCH.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so these are the modes before the program could change them.
  if (::tcgetattr(slave_, &modesAtStart_) != 0) fail("tcgetattr");

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  // Without this the replies libvterm makes to terminal queries would go nowhere, and a program
  // waiting for one would hang or time out.
  vterm_output_set_callback(vt_, &PtySession::onOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // Static because libvterm keeps the pointer and goes on using it after the constructor returns.
  static const VTermScreenCallbacks callbacks = {
      .damage = &PtySession::onDamage,
      .moverect = nullptr,
      .movecursor = &PtySession::onMoveCursor,
      .settermprop = &PtySession::onTermProp,
      .bell = &PtySession::onBell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  // Each row starts with one blank entry, because recordRows compares with back() and needs a
  // non-empty list. This has to come before the reset below, which can already report damage.
  for (auto& rows : history_) rows.assign(1, std::string(columns_, ' '));
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Damage is reported cell by cell instead of merged, so the history catches passing contents
  // too: writing "AB" on a blank row records "A" and then "AB".
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is made before the fork.
  std::vector<char*> argv = pointers(launch.argv);
  std::vector<char*> env = pointers(launch.env);
  child_ = ::fork();
  if (child_ < 0) fail("fork");
  // The child reports its own failures by exit code: 125 for the terminal, 126 for a redirection,
  // 124 for the directory and 127 for execve. It leaves with _exit, so the test process's exit
  // handlers and buffered output are not run a second time.
  if (child_ == 0) {
    if (::login_tty(slave_) != 0) ::_exit(125);
    // Redirections come after login_tty, which would otherwise overwrite them, and before chdir,
    // so a relative stream path is taken from the test's directory and not from launch.directory.
    redirect(launch.in, 0, O_RDONLY);
    redirect(launch.out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(launch.err, 2, O_WRONLY | O_CREAT | O_TRUNC);
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(124);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
}

PtySession::~PtySession() {
  // The check on child_ matters: kill with -1 would signal every process the user may signal.
  if (!waitStatus_ && child_ > 0) {
    ::kill(child_, SIGKILL);
    reap(true);
  }
  // reap sets slave_ to -1 when it closes it, so the descriptor is not closed twice.
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  if (vt_) vterm_free(vt_);
}

void PtySession::send(std::string_view bytes) {
  // A write may take only part of the bytes, so the loop drops what was accepted and sends the
  // rest. onOutput also comes through here, from inside feed.
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write to pty");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::signal(int signalNumber) {
  // Once the child has been collected its process number may belong to another process, so nothing
  // is sent.
  if (!waitStatus_) ::kill(child_, signalNumber);
}

void PtySession::resize(int rows, int columns) {
  // The emulator gets the new size before the ioctl tells the program, so the redraw that follows
  // lands on a screen of the right size. Damage reported during this call is still cut to the old
  // row count, which is the length of history_ at that moment.
  vterm_set_size(vt_, rows, columns);
  rows_ = rows;
  columns_ = columns;
  // Added rows begin with a blank entry as in the constructor, rows that stay keep their history,
  // and rows cut off lose theirs.
  history_.resize(rows, std::vector<std::string>(1, std::string(columns, ' ')));
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

// Collects the child once; later calls return at once. Without `block` a running child makes
// waitpid return 0 and nothing changes. A child that is merely stopped is not reported either, as
// WUNTRACED is not given.
void PtySession::reap(bool block) {
  if (waitStatus_) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(child_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == child_) {
    waitStatus_ = status;
    // The modes have to be read while the slave is still open; modesNow answers from this copy
    // afterwards.
    termios modes{};
    if (::tcgetattr(slave_, &modes) == 0) modesAtExit_ = modes;
    // With the last slave descriptor closed, a read on the master returns the output
    // still buffered and then fails: that is how the end of the output is known.
    ::close(slave_);
    slave_ = -1;
  }
}

// Does one step: wait for output, then read one piece of it. It returns false only when the read
// finds nothing more and the child has been collected; an interrupted call or a quiet spell
// returns true, so the caller's loop goes on.
bool PtySession::pump(std::chrono::milliseconds wait) {
  pollfd fd{master_, POLLIN, 0};
  int ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready < 0 && errno == EINTR) return true;
  if (ready < 0) fail("poll");
  // While the parent holds the slave open, the child's exit causes no event on the master. A quiet
  // poll is therefore the moment to ask whether it has ended.
  if (ready == 0) {
    reap(false);
    return true;
  }
  char buffer[4096];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    feed(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  // EIO: the program has ended and its output is all read.
  reap(false);
  // If the read failed but the child cannot be collected yet, the caller is told to try again.
  return !waitStatus_ ? true : false;
}

void PtySession::feed(const char* bytes, std::size_t length) {
  bytesReceived_ += length;
  // The callbacks run inside this call, so the screen, cursor and history are up to date when it
  // returns.
  vterm_input_write(vt_, bytes, length);
}

testing::AssertionResult PtySession::failure(std::string_view what) const {
  return testing::AssertionFailure() << "[step: " << step_ << "] gave up waiting for " << what
                                     << "\n" << picture();
}

// Tests the condition before reading, so one that already holds succeeds at once, and output from
// the last read still counts even if the deadline has just passed.
testing::AssertionResult PtySession::waitFor(const std::function<bool()>& done,
                                             std::string_view what,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return testing::AssertionSuccess();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return failure(what);
    // Waits are cut to 100 ms because the program's end shows only after a quiet poll; one long
    // wait would sit out the whole timeout after an exit.
    if (!pump(std::min(left, std::chrono::milliseconds(100)))) {
      if (done()) return testing::AssertionSuccess();
      return failure(std::string(what) + " (the program ended: " +
                     ProcessEnd{waitStatus_}.text() + ")");
    }
  }
}

testing::AssertionResult PtySession::waitForRow(int n, std::string_view text,
                                                std::chrono::milliseconds timeout) {
  const std::string want = padded(text, columns_);
  return waitFor([&] { return row(n) == want; },
                 "row " + std::to_string(n) + " to read \"" + std::string(text) + "\"", timeout);
}

testing::AssertionResult PtySession::waitForCursor(Position p, std::chrono::milliseconds timeout) {
  std::ostringstream what;
  what << "the cursor at " << p;
  return waitFor([&] { return cursor() == p; }, what.str(), timeout);
}

// Success is the return inside the loop, with the output drained and the status known. After the
// deadline the status is copied before the kill, so a program that hung is reported as "running"
// and not as "signal 9".
ProcessEnd PtySession::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) break;
    if (!pump(std::min(left, std::chrono::milliseconds(100)))) return ProcessEnd{waitStatus_};
  }
  // Still running (or output still coming after the deadline): report what was seen.
  ProcessEnd seen{waitStatus_};
  if (!waitStatus_) {
    ::kill(child_, SIGKILL);
    reap(true);
  }
  return seen;
}

std::string PtySession::row(int n) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{n - 1, column}, &cell);
    // A cell never written holds no character and counts as a space, which lets blank areas
    // compare equal to padded text.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
    std::u32string chars;
    // A cell can hold a base character followed by combining marks; all of them are kept.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      chars += static_cast<char32_t>(cell.chars[i]);
    text += toUtf8(chars);
  }
  return text;
}

Position PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm counts from 0, Position from 1.
  return {pos.row + 1, pos.col + 1};
}

std::string PtySession::picture() const {
  std::ostringstream out;
  out << "screen (" << rows_ << "x" << columns_ << "), cursor " << cursor() << ", "
      << (cursorVisible_ ? "visible" : "hidden") << ", program " << ProcessEnd{waitStatus_}.text()
      << ":\n";
  for (int n = 1; n <= rows_; ++n) {
    out << std::setw(2) << n << " |" << row(n) << "|\n";
  }
  return out.str();
}

termios PtySession::modesNow() const {
  // After the exit the slave is closed, so the saved modes are the answer; before it they are read
  // live.
  if (modesAtExit_) return *modesAtExit_;
  termios modes{};
  if (slave_ >= 0) ::tcgetattr(slave_, &modes);
  return modes;
}

void PtySession::recordRows(int firstRow, int endRow) {
  // The rows are 0-based with endRow excluded, and are clamped so that history_ is not indexed
  // outside its range.
  for (int r = std::max(firstRow, 0); r < std::min(endRow, rows_); ++r) {
    std::string text = row(r + 1);
    // Only a change from the latest entry is added, so a text that returns after another one is
    // recorded again.
    if (history_[r].back() != text) history_[r].push_back(std::move(text));
  }
}

int PtySession::onDamage(VTermRect rect, void* self) {
  static_cast<PtySession*>(self)->recordRows(rect.start_row, rect.end_row);
  return 1;
}

int PtySession::onMoveCursor(VTermPos, VTermPos, int visible, void* self) {
  static_cast<PtySession*>(self)->cursorVisible_ = visible != 0;
  return 1;
}

int PtySession::onTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* session = static_cast<PtySession*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) session->cursorShape_ = value->number;
  // Only ever set, so it still tells that the alternate screen was used after the program has left
  // it.
  if (prop == VTERM_PROP_ALTSCREEN && value->boolean) session->alternateScreenUsed_ = true;
  return 1;
}

int PtySession::onBell(void* self) {
  ++static_cast<PtySession*>(self)->bells_;
  return 1;
}

void PtySession::onOutput(const char* bytes, std::size_t length, void* self) {
  // The terminal's answers to the program's queries go back as a terminal would send them.
  static_cast<PtySession*>(self)->send(std::string_view(bytes, length));
}

std::string modesText(const termios& modes) {
  std::ostringstream out;
  out << std::hex << "iflag=" << modes.c_iflag << " oflag=" << modes.c_oflag
      << " cflag=" << modes.c_cflag << " lflag=" << modes.c_lflag << " cc=";
  // The cast makes each control character print as a number, so 3 gives "03". The width lasts for
  // one output only and is set again each time.
  for (unsigned char c : modes.c_cc) out << std::setw(2) << std::setfill('0') << int(c);
  out << " ispeed=" << cfgetispeed(&modes) << " ospeed=" << cfgetospeed(&modes);
  return out.str();
}

// --- Text helpers ---

std::u32string fromUtf8(std::string_view text) {
  std::u32string result;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3 A9,
    // one byte follows, C3 & 1F is 3, and 3 << 6 joined with 29 hex gives E9, é. Nothing is
    // validated, and a sequence cut off by the end of the text yields what was gathered so far.
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i)
      code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    result += code;
  }
  return result;
}

std::string toUtf8(std::u32string_view text) {
  std::string result;
  for (char32_t c : text) {
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (c >> 18));
      result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

// Longer text is returned whole, not cut, so waitForRow cannot match a text wider than the screen.
std::string padded(std::string_view text, int columns) {
  std::u32string chars = fromUtf8(text);
  if (static_cast<int>(chars.size()) < columns) chars.append(columns - chars.size(), U' ');
  return toUtf8(chars);
}

// --- Expected screens ---

ExpectedScreen::ExpectedScreen(int rows, int columns)
    : rows_(rows, std::u32string(columns, U' ')) {}

ExpectedScreen& ExpectedScreen::put(int row, int column, std::string_view utf8) {
  std::u32string& line = rows_.at(row - 1);
  std::u32string chars = fromUtf8(utf8);
  // The checked at() throws std::out_of_range when a text runs past the right edge, so a misplaced
  // expectation fails instead of wrapping.
  for (std::size_t i = 0; i < chars.size(); ++i) line.at(column - 1 + i) = chars[i];
  return *this;
}

std::string ExpectedScreen::row(int n) const { return toUtf8(rows_.at(n - 1)); }

namespace {

std::string differences(const PtySession& session, const ExpectedScreen& expected) {
  std::ostringstream out;
  for (int n = 1; n <= expected.rows(); ++n) {
    if (session.row(n) != expected.row(n)) {
      out << "row " << n << "\n  expected |" << expected.row(n) << "|\n  actual   |"
          << session.row(n) << "|\n";
    }
  }
  return out.str();
}

}  // namespace

// Looks once at what has been rendered and reads no new output, so the test has to wait for the
// program first.
testing::AssertionResult screenMatches(const PtySession& session, const ExpectedScreen& expected) {
  std::string diff = differences(session, expected);
  if (diff.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "[step: " << session.currentStep()
                                     << "] the screen differs:\n" << diff << session.picture();
}

testing::AssertionResult waitForScreen(PtySession& session, const ExpectedScreen& expected,
                                       std::optional<Position> cursor,
                                       std::chrono::milliseconds timeout) {
  auto done = [&] {
    return (!cursor || session.cursor() == *cursor) && differences(session, expected).empty();
  };
  // The report from waitFor is dropped in favour of one that also lists the differing rows.
  if (session.waitFor(done, "the expected screen", timeout)) return testing::AssertionSuccess();
  std::ostringstream want;
  if (cursor) want << " with the cursor at " << *cursor;
  return testing::AssertionFailure()
         << "[step: " << session.currentStep() << "] gave up waiting for the expected screen"
         << want.str() << ":\n"
         << differences(session, expected) << session.picture();
}

// --- Temporary directories ---

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tagwell-e2e-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) fail("mkdtemp");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // A destructor must not throw, so errors in removing the tree are ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::optional<std::string> TempDirectory::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // An empty file sets the fail bit on `content`, but str() still gives an empty string, so it
  // stays distinct from the nullopt of a file that cannot be opened.
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> TempDirectory::names() const {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    result.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no fixed order; sorting lets a test compare the whole
  // list.
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace e2e
