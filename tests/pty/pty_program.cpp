#include "tests/pty/pty_program.h"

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
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "console/code_page.h"

namespace pty {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

int remainingMs(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child, between fork and exec: only async-signal-safe calls.
void redirect(const Stream& stream, const char* path, int fd, int flags) {
  if (stream.kind == Stream::Kind::Terminal) return;
  const int opened = ::open(path, flags, 0644);
  if (opened < 0) ::_exit(126);
  ::dup2(opened, fd);
  ::close(opened);
}

const char* pathOf(const Stream& stream) {
  return stream.kind == Stream::Kind::DevNull ? "/dev/null" : stream.path.c_str();
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

PtyProgram::PtyProgram(const Launch& launch)
    : rows_(launch.rows), columns_(launch.columns), recording_(launch.recordRows),
      history_(static_cast<std::size_t>(launch.rows)) {
  if (launch.argv.empty()) throw std::runtime_error("no program to start");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (::tcgetattr(slave_, &modesAtStart_) != 0) fail("tcgetattr");

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyProgram::onReply, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  static const VTermScreenCallbacks callbacks = {
      .damage = &PtyProgram::onDamage,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &PtyProgram::onTermProp,
      .bell = &PtyProgram::onBell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  for (auto& rows : history_) rows.assign(1, std::string(static_cast<std::size_t>(columns_), ' '));
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  if (recording_) vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> argvTexts = launch.argv;
  std::vector<std::string> envTexts = launch.env;
  std::vector<char*> argv = pointers(argvTexts);
  std::vector<char*> env = pointers(envTexts);
  const char* inPath = pathOf(launch.in);
  const char* outPath = pathOf(launch.out);
  const char* errPath = pathOf(launch.err);
  child_ = ::fork();
  if (child_ < 0) fail("fork");
  if (child_ == 0) {
    if (::login_tty(slave_) != 0) ::_exit(125);
    redirect(launch.in, inPath, 0, O_RDONLY);
    redirect(launch.out, outPath, 1, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(launch.err, errPath, 2, O_WRONLY | O_CREAT | O_TRUNC);
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(124);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
}

PtyProgram::~PtyProgram() {
  if (running() && child_ > 0) kill();
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtyProgram::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("writing to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyProgram::signal(int signalNumber) {
  if (running()) ::kill(child_, signalNumber);
}

void PtyProgram::kill() {
  if (!running()) return;
  ::kill(child_, SIGKILL);
  reap(true);
}

void PtyProgram::resize(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
  rows_ = rows;
  columns_ = columns;
  history_.resize(static_cast<std::size_t>(rows), std::vector<std::string>(1, std::string(static_cast<std::size_t>(columns), ' ')));
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

void PtyProgram::reap(bool block) {
  if (!running()) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(child_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != child_) return;
  waitStatus_ = status;
  termios modes{};
  if (::tcgetattr(slave_, &modes) == 0) modesAtExit_ = modes;
  // With the last slave descriptor closed, a read on the master returns the output still
  // buffered and then fails: that is how the end of the output is known.
  ::close(slave_);
  slave_ = -1;
}

bool PtyProgram::pump(std::chrono::milliseconds wait) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready < 0 && errno == EINTR) return true;
  if (ready < 0) fail("poll");
  if (ready == 0) {
    reap(false);
    return true;
  }
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    lastOutput_ = SteadyClock::now();
    feed(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // EIO: every holder of the terminal has closed it; once the program is reaped, its output
  // is all read.
  reap(false);
  if (running()) {
    // The output has ended but the program is not yet reaped: give it a moment.
    ::usleep(1000);
    return true;
  }
  return false;
}

bool PtyProgram::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    if (done()) return true;
    const int left = remainingMs(deadline);
    if (left == 0) return false;
    if (!pump(std::chrono::milliseconds(std::min(left, 100)))) return done();
  }
}

void PtyProgram::drain(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    const std::uint64_t before = bytesReceived_;
    const int left = remainingMs(deadline);
    if (left == 0) return;
    if (!pump(std::min(quiet, std::chrono::milliseconds(left)))) return;
    // A pump that timed out without output: quiet for `quiet`.
    if (bytesReceived_ == before && SteadyClock::now() - lastOutput_ >= quiet) return;
  }
}

std::optional<int> PtyProgram::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    const int left = remainingMs(deadline);
    if (left == 0) break;
    if (!pump(std::chrono::milliseconds(std::min(left, 50)))) break;
  }
  return waitStatus_;
}

void PtyProgram::feed(const char* bytes, std::size_t length) {
  bytesReceived_ += length;
  vterm_input_write(vt_, bytes, length);
}

char32_t PtyProgram::cellAt(int row, int column) const {
  VTermScreenCell cell{};
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) == 0) return U' ';
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

std::string PtyProgram::row(int n) const {
  std::u32string chars;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{n - 1, column}, &cell);
    if (cell.chars[0] == 0) {
      chars += U' ';
      continue;
    }
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) chars += static_cast<char32_t>(cell.chars[i]);
  }
  return toUtf8(chars);
}

int PtyProgram::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyProgram::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

bool PtyProgram::cursorShownAt(int row, int column) const {
  return cursorVisible_ && cursorRow() == row && cursorColumn() == column;
}

int PtyProgram::nonBlankCells() const {
  int count = 0;
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= columns_; ++c) count += cellAt(r, c) != U' ' ? 1 : 0;
  }
  return count;
}

int PtyProgram::textCells() const {
  int count = 0;
  for (int r = 1; r <= rows_; ++r) {
    for (int c = columns_; c >= 1; --c) {
      if (cellAt(r, c) != U' ') {
        count += c;
        break;
      }
    }
  }
  return count;
}

std::string PtyProgram::picture() const {
  std::ostringstream out;
  out << "screen (" << rows_ << "x" << columns_ << "), cursor (row " << cursorRow() << ", column " << cursorColumn()
      << "), " << (cursorVisible_ ? "visible" : "hidden") << ", program " << endText() << ":\n";
  for (int n = 1; n <= rows_; ++n) out << std::setw(2) << n << " |" << row(n) << "|\n";
  return out.str();
}

std::string PtyProgram::endText() const { return pty::endText(waitStatus_); }

int PtyProgram::unreadInput() const {
  int count = 0;
  if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &count) != 0) return 0;
  return count;
}

termios PtyProgram::modesNow() const {
  if (modesAtExit_) return *modesAtExit_;
  termios modes{};
  if (slave_ >= 0) ::tcgetattr(slave_, &modes);
  return modes;
}

void PtyProgram::recordRows(int firstRow, int endRow) {
  for (int r = std::max(firstRow, 0); r < std::min(endRow, rows_); ++r) {
    std::string text = row(r + 1);
    auto& rows = history_[static_cast<std::size_t>(r)];
    if (rows.back() != text) rows.push_back(std::move(text));
  }
}

int PtyProgram::onDamage(VTermRect rect, void* self) {
  auto* program = static_cast<PtyProgram*>(self);
  if (program->recording_) program->recordRows(rect.start_row, rect.end_row);
  return 1;
}

int PtyProgram::onTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* program = static_cast<PtyProgram*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) program->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) program->cursorShape_ = value->number;
  if (prop == VTERM_PROP_ALTSCREEN && value->boolean) program->alternateScreenUsed_ = true;
  return 1;
}

int PtyProgram::onBell(void* self) {
  ++static_cast<PtyProgram*>(self)->bells_;
  return 1;
}

// Answers the terminal gives to a program's queries (such as the cursor's place) go back as
// a terminal would send them. Called from inside libvterm, so it throws nothing: a reply that
// cannot be written is lost.
void PtyProgram::onReply(const char* bytes, std::size_t length, void* self) {
  const int master = static_cast<PtyProgram*>(self)->master_;
  while (length > 0) {
    const ssize_t n = ::write(master, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

std::string endText(const std::optional<int>& waitStatus) {
  if (!waitStatus) return "running";
  if (WIFEXITED(*waitStatus)) return "exit " + std::to_string(WEXITSTATUS(*waitStatus));
  if (WIFSIGNALED(*waitStatus)) return "signal " + std::to_string(WTERMSIG(*waitStatus));
  return "status " + std::to_string(*waitStatus);
}

std::string modesText(const termios& modes) {
  std::ostringstream out;
  out << std::hex << "iflag=" << modes.c_iflag << " oflag=" << modes.c_oflag << " cflag=" << modes.c_cflag
      << " lflag=" << modes.c_lflag << " cc=";
  for (unsigned char c : modes.c_cc) out << std::setw(2) << std::setfill('0') << int(c);
  out << " ispeed=" << cfgetispeed(&modes) << " ospeed=" << cfgetospeed(&modes);
  return out.str();
}

std::u32string fromUtf8(std::string_view text) {
  std::u32string result;
  while (!text.empty()) {
    const console::DecodedUtf8 decoded = console::decodeUtf8(text);
    result += decoded.status == console::DecodedUtf8::Status::Complete ? decoded.character : U'\uFFFD';
    text.remove_prefix(decoded.length);
  }
  return result;
}

std::string toUtf8(std::u32string_view text) {
  std::string result;
  for (const char32_t c : text) console::appendUtf8(result, c);
  return result;
}

}  // namespace pty
