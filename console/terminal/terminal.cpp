#include "console/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "console/quoted.h"

namespace console {

namespace {

using SteadyClock = std::chrono::steady_clock;

int pollTimeout(std::optional<KeyDecoder::Duration> due) {
  if (!due) return -1;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due);
  return static_cast<int>(ms.count());
}

}  // namespace

std::optional<std::chrono::milliseconds> escapeDelayFrom(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text = value;
  long long ms = -1;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (text.empty() || error != std::errc{} || stop != text.data() + text.size() || ms < 0 ||
      ms > kLongestEscapeDelay.count()) {
    throw std::runtime_error("ESCDELAY: " + quoted(text) + " is not a whole number of milliseconds from 0 to " +
                             std::to_string(kLongestEscapeDelay.count()));
  }
  return std::chrono::milliseconds{ms};
}

TerminalBackend::TerminalBackend(Options options) : options_(std::move(options)) {}

std::optional<std::string> TerminalBackend::setting(const char* name) const {
  if (!options_.environment) return std::nullopt;
  return options_.environment(name);
}

TerminalBackend::~TerminalBackend() {
  try {
    handBack();
  } catch (...) {
    // Nothing more can be done for the terminal on the way out.
  }
}

void TerminalBackend::open() {
  if (open_) return;
  if (::isatty(options_.inFd) == 0 || ::isatty(options_.outFd) == 0) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  std::string term = options_.term;
  if (term.empty()) {
    const std::optional<std::string> fromEnvironment = setting("TERM");
    if (!fromEnvironment || fromEnvironment->empty()) {
      throw std::runtime_error("the terminal type is unknown: TERM is not set");
    }
    term = *fromEnvironment;
  }
  KeyDecoder::Duration escapeWait = KeyDecoder::kDefaultEscapeWait;
  if (options_.escapeWait) {
    escapeWait = *options_.escapeWait;
  } else if (const std::optional<std::string> delay = setting("ESCDELAY")) {
    escapeWait = *escapeDelayFrom(delay->c_str());
  }
  caps_ = std::make_unique<TerminalCaps>(TerminalCaps::load(term, options_.outFd));
  renderer_ = std::make_unique<TerminalRenderer>(*caps_, options_.outFd,
                                                 options_.utf8.value_or(host::environmentUsesUtf8(options_.environment)));
  readWindowSize();
  if (!renderer_->windowFits()) {
    throw std::runtime_error("the terminal window must be at least 80 columns by 25 rows (it is " +
                             std::to_string(columns_) + " by " + std::to_string(rows_) + ")");
  }
  if (::tcgetattr(options_.inFd, &saved_) != 0) throw std::runtime_error("cannot read the terminal's modes");
  std::shared_ptr<const InputCharset> input = options_.input;
  if (!input) input = options_.codeset ? inputCharsetFor(*options_.codeset) : std::make_shared<Utf8Input>();
  decoder_ = std::make_unique<KeyDecoder>(caps_->keys, escapeWait, std::move(input));
  signals_.install(options_.breakFlag != nullptr ? *options_.breakFlag : ownBreakFlag_);
  try {
    enterRawMode();
  } catch (...) {
    signals_.restore();
    throw;
  }
  tone_ = ConsoleTone::detect(options_.outFd);
  if (tone_) signals_.setToneFd(tone_->fd());
  std::string emergency;
  putCapability(emergency, caps_->setScrollRegion(0, rows_ - 1));
  putCapability(emergency, caps_->plain);
  putCapability(emergency, caps_->setCursorStyle(0));
  putCapability(emergency, caps_->normalCursor);
  emergency += "\r\n";
  signals_.setEmergencyHandBack(options_.inFd, saved_, emergency);
  open_ = true;
  lastInput_ = SteadyClock::now();
  renderer_->takeOver();
}

void TerminalBackend::handBack() {
  if (!open_) return;
  open_ = false;
  if (tone_) tone_->stop();
  // The last words of the stop (a save that failed at the very end) are shown before the
  // terminal goes back: whatever the grid holds now is the picture the user is left with.
  if (lastScreen_ != nullptr && renderer_->windowFits()) renderer_->present(*lastScreen_);
  renderer_->handBack();
  restoreModes();
  signals_.restore();
}

void TerminalBackend::enterRawMode() {
  // Every key as bytes at once: no line editing, no echo, no CR to LF, no flow control
  // (Ctrl-S and Ctrl-Q are keys), no signals from Ctrl-C, Ctrl-Z and Ctrl-\ (they are keys
  // too, and Ctrl-C is the Break the line editor answers). Output goes unchanged.
  termios raw = saved_;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(options_.inFd, TCSANOW, &raw) != 0) throw std::runtime_error("cannot set the terminal's modes");
}

void TerminalBackend::restoreModes() {
  // Best effort: a terminal that has gone away keeps no modes.
  std::ignore = ::tcsetattr(options_.inFd, TCSADRAIN, &saved_);
}

void TerminalBackend::readWindowSize() {
  winsize size{};
  if (::ioctl(options_.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    // A terminal that does not know its size: the description's.
    rows_ = caps_->defaultLines > 0 ? caps_->defaultLines : Screen::kRows;
    columns_ = caps_->defaultColumns > 0 ? caps_->defaultColumns : Screen::kColumns;
  }
  renderer_->setWindow(rows_, columns_);
}

void TerminalBackend::present(const Screen& screen) {
  lastScreen_ = &screen;
  if (!open_) return;
  renderer_->present(screen);
}

std::optional<Key> TerminalBackend::waitKey() {
  if (!open_) throw std::logic_error("waitKey on a terminal that is not open");
  for (;;) {
    pollSignals();
    // While the window is too small to show the grid, typed keys wait with it.
    if (renderer_->windowFits()) {
      if (auto key = decoder_->next()) {
        if (key->name != NamedKey::Suspend) return key;
        suspendAsJob();
        continue;
      }
    }
    pollfd fds[2] = {{options_.inFd, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, pollTimeout(decoder_->decisionDue()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("cannot wait for the terminal");
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) signals_.drain();
    bool fed = false;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) fed = readInput();
    const auto now = SteadyClock::now();
    if (!fed) decoder_->idle(now - lastInput_);
    lastInput_ = now;
    if (signals_.takeInterrupt()) return std::nullopt;
  }
}

// Reads what the terminal has; false when nothing new came.
bool TerminalBackend::readInput() {
  char buffer[256];
  const ssize_t n = ::read(options_.inFd, buffer, sizeof buffer);
  if (n > 0) {
    decoder_->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // The terminal is gone (end of input or an error): as a hang-up.
  if (options_.onTerminate) options_.onTerminate(SIGHUP);
  throw std::runtime_error("the terminal has gone away");
}

bool TerminalBackend::breakTyped() {
  if (!open_) return false;
  bool typed = false;
  // A few reads at most: a terminal that keeps sending must not keep the work from going on.
  for (int reads = 0; reads < 16; ++reads) {
    pollfd entry{options_.inFd, POLLIN, 0};
    if (::poll(&entry, 1, 0) != 1 || (entry.revents & POLLIN) == 0) return typed;
    char buffer[256];
    const ssize_t n = ::read(options_.inFd, buffer, sizeof buffer);
    // An error or the end of input is left to the next wait for a key, which answers it.
    if (n <= 0) return typed;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    // Ctrl-C is byte 3 in every form a key takes: no sequence or character holds that byte.
    if (bytes.find('\x03') != std::string_view::npos) typed = true;
    decoder_->feed(bytes);
    lastInput_ = SteadyClock::now();
  }
  return typed;
}

void TerminalBackend::startTone(int hertz, std::chrono::milliseconds length) {
  if (!open_) return;
  if (tone_ && tone_->start(hertz, length)) return;
  // Only a bell: its sound has its own length; the caller still waits out `length`.
  renderer_->ringBell();
}

void TerminalBackend::silence() {
  if (open_ && tone_) tone_->stop();
}

void TerminalBackend::pollSignals() {
  if (!open_) return;
  // Emptied first: a signal that comes after this wakes the next wait again.
  signals_.drain();
  if (const int signo = signals_.takeTerminate(); signo != 0 && options_.onTerminate) options_.onTerminate(signo);
  if (signals_.takeStop()) suspend();
  if (signals_.takeContinue()) resume();
  if (signals_.takeResize()) {
    readWindowSize();
    repaint();
  }
}

// A stop asked from outside: the terminal goes back to the shell as at the end, the process
// stops, and on continuing the program takes the terminal again and draws the grid anew.
void TerminalBackend::suspend() {
  if (tone_) tone_->stop();
  renderer_->handBack();
  restoreModes();
  ::raise(SIGSTOP);
  std::ignore = signals_.takeContinue();
  resume();
}

// Ctrl-Z: as a stop from outside, but through the shell's job control, which gives the
// terminal to the shell and back on `fg`. Without job control the key does nothing.
void TerminalBackend::suspendAsJob() {
  if (!signals_.jobControlAvailable()) return;
  if (tone_) tone_->stop();
  renderer_->handBack();
  restoreModes();
  signals_.stopAsJob();
  std::ignore = signals_.takeContinue();
  std::ignore = signals_.takeStop();
  resume();
}

void TerminalBackend::resume() {
  try {
    enterRawMode();
  } catch (const std::runtime_error&) {
    // Keep going: the keys may come in the wrong mode, but the program can still end.
  }
  readWindowSize();
  renderer_->takeOver();
  repaint();
}

void TerminalBackend::repaint() {
  renderer_->invalidate();
  if (!renderer_->windowFits()) {
    renderer_->showTooSmall();
  } else if (lastScreen_ != nullptr) {
    renderer_->present(*lastScreen_);
  }
}

}  // namespace console
