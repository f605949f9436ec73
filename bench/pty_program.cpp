/*
 * Runs a program as the child of a pseudo-terminal and feeds what it writes to a libvterm screen,
 * so a caller can wait for what a user would see. Output is read only in pump, which waitFor,
 * drain and waitExit call in loops against a deadline. Nothing runs in the background, so the
 * picture, the byte count and the time of the last output stand still between those calls. Rows
 * and columns count from 1 here and from 0 in libvterm, and the conversion is made in cellAt,
 * cursorRow and cursorColumn.
 */
#include "bench/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/code_page.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace bench {

using console::appendUtf8;

namespace {

// Rounds up, so 0.2 ms left gives 1 and a result of 0 means the deadline has passed; rounding down
// would make the loops spin on zero waits during the last millisecond.
int remainingMs(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyProgram::PtyProgram(const Launch& launch) : rows_(launch.rows), columns_(launch.columns) {
  if (launch.argv.empty()) throw std::runtime_error("no program to start");
  // Everything the child needs is made before the fork: after it only exec and _exit.
  std::vector<std::string> argv = launch.argv;
  std::vector<std::string> env = launch.env;
  // The pointers lead into the strings of the copies above, so neither copy may change before the
  // exec. Both arrays must end in a null pointer.
  std::vector<char*> argvPointers;
  for (std::string& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> envPointers;
  for (std::string& e : env) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The size is set as the terminal is made, so the program's first size query already gets it.
  const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid == 0) {
    // The two exit codes tell a failed chdir (126) from a failed exec (127). execve does not
    // search PATH, so argv[0] must be a path.
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(126);
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  child_ = pid;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyProgram::onReply, this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy of the table.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &PtyProgram::onTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Must follow the setting of the callbacks: the reset reports the cursor as visible, and
  // cursorVisible_ learns it through onTermProp.
  vterm_screen_reset(screen_, 1);
}

PtyProgram::~PtyProgram() {
  // SIGKILL cannot be caught or ignored, so the blocking reap that follows comes to an end and
  // leaves no zombie.
  if (running()) {
    ::kill(child_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) ::close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtyProgram::send(std::string_view bytes) {
  // A write may take only part of the bytes; the rest goes in the next round.
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("writing to the terminal: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyProgram::signal(int signalNumber) {
  if (running()) ::kill(child_, signalNumber);
}

// Does at most one read. True means the caller may go on, even if the wait passed with no output;
// false means that the output has ended or poll failed.
bool PtyProgram::pump(std::chrono::milliseconds wait) {
  // From here on each call returns at once without waiting, so a loop that goes on must pause by
  // itself, as waitExit does.
  if (outputEnded_) {
    reap(false);
    return false;
  }
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    // Taken before the bytes are parsed, so the emulator's own work is not counted in a measured
    // time.
    lastOutput_ = SteadyClock::now();
    bytesReceived_ += static_cast<std::uint64_t>(n);
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // End of output (EIO once the program and all its children have closed the terminal).
  outputEnded_ = true;
  reap(false);
  return false;
}

// The condition is tested before the first read and after each one, so it can hold in the middle
// of a burst of output; drain takes in the rest.
bool PtyProgram::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    if (done()) return true;
    const int left = remainingMs(deadline);
    if (left == 0) return false;
    // Asked once more because pump may just have reaped the child, which a condition can depend
    // on.
    if (!pump(std::chrono::milliseconds(left))) return done();
  }
}

void PtyProgram::drain(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    const std::uint64_t before = bytesReceived_;
    const int left = remainingMs(deadline);
    if (left == 0) return;
    const auto wait = std::min(quiet, std::chrono::milliseconds(left));
    if (!pump(wait)) return;
    // A pump that timed out without output: quiet for `quiet`.
    if (bytesReceived_ == before && SteadyClock::now() - lastOutput_ >= quiet) return;
  }
}

// Gives the raw wait status, not the exit code, or nothing if time runs out. It keeps reading
// meanwhile, because a child blocked on a full terminal could not exit.
std::optional<int> PtyProgram::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (running()) {
    const int left = remainingMs(deadline);
    if (left == 0) break;
    if (!pump(std::chrono::milliseconds(std::min(left, 50)))) {
      if (running()) {
        // The output has ended but the program has not yet been reaped.
        ::usleep(1000);
        reap(false);
      }
    }
  }
  return waitStatus_;
}

void PtyProgram::reap(bool block) {
  if (!running()) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(child_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG the result is 0 while the child still runs, so a status is stored only once it
  // has ended.
  if (r == child_) waitStatus_ = status;
}

char32_t PtyProgram::cellAt(int row, int column) const {
  VTermScreenCell cell{};
  const VTermPos pos{row - 1, column - 1};
  // A place off the screen and a cell never written both read as a blank, just like a written
  // space.
  if (vterm_screen_get_cell(screen_, pos, &cell) == 0) return U' ';
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

// Keeps the trailing blanks. The text is UTF-8, so a byte offset equals a column offset only while
// the characters before it are ASCII.
std::string PtyProgram::row(int n) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) appendUtf8(text, cellAt(n, column));
  return text;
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
        // Adds the column of the row's last non-blank cell: "A  B" counts 4 here but 2 in
        // nonBlankCells.
        count += c;
        break;
      }
    }
  }
  return count;
}

std::string PtyProgram::picture() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    std::string line = row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", r);
    text.append(number).append(line).append("\n");
  }
  text += "cursor at row " + std::to_string(cursorRow()) + ", column " + std::to_string(cursorColumn()) +
          (cursorVisible_ ? ", shown" : ", hidden") + "; the program: " + endText() + "\n";
  return text;
}

std::string PtyProgram::endText() const {
  if (!waitStatus_) return "running";
  if (WIFEXITED(*waitStatus_)) return "exit " + std::to_string(WEXITSTATUS(*waitStatus_));
  if (WIFSIGNALED(*waitStatus_)) return "signal " + std::to_string(WTERMSIG(*waitStatus_));
  return "wait status " + std::to_string(*waitStatus_);
}

int PtyProgram::onTermProp(VTermProp prop, VTermValue* value, void* self) {
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<PtyProgram*>(self)->cursorVisible_ = value->boolean != 0;
  return 1;
}

// Answers the terminal gives to a program's queries (such as the cursor's place).
// Called from inside libvterm, so it throws nothing: a reply that cannot be written is lost.
void PtyProgram::onReply(const char* bytes, std::size_t length, void* self) {
  // Runs inside pump's vterm_input_write, so a program's query is answered only while a caller is
  // pumping.
  const int master = static_cast<PtyProgram*>(self)->master_;
  while (length > 0) {
    const ssize_t n = ::write(master, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace bench
