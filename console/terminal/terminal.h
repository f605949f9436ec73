#pragma once
// The terminal standing for the PC's screen, keyboard and loudspeaker. It draws on the
// terminal's normal screen (no alternate screen, so the last picture stays after the end),
// reads keys in raw mode, rings the bell, answers the signals, and hands the terminal back
// as it found it on every way out.

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/display.h"
#include "console/speaker.h"
#include "console/key.h"
#include "console/terminal/input_charset.h"
#include "console/terminal/key_decoder.h"
#include "console/screen.h"
#include "console/terminal/signals.h"
#include "console/terminal/console_tone.h"
#include "console/terminal/terminal_caps.h"
#include "console/terminal/terminal_renderer.h"
#include "console/wait_watch.h"
#include "system/settings.h"

namespace console {

class TerminalBackend final : public Display, public KeySource, public Speaker, public WaitWatch {
 public:
  struct Options {
    int inFd = 0;
    int outFd = 1;
    // Where the settings not given here come from (TERM, ESCDELAY, the locale's LC_ALL,
    // LC_CTYPE and LANG); an empty one has none set.
    host::Environment environment;
    std::string term;  // the terminal type; empty for the environment's TERM
    // Set by a SIGINT (the Break): the error trap's flag.
    std::atomic<bool>* breakFlag = nullptr;
    // Called with the signal's number after a SIGTERM or SIGHUP; expected to end the program.
    std::function<void(int signo)> onTerminate;
    // Whether the terminal takes UTF-8; when not given, the environment's locale decides.
    std::optional<bool> utf8;
    // The character set typed characters arrive in; when not given, the one of `codeset`.
    std::shared_ptr<const InputCharset> input;
    // The character set of the locale's LC_CTYPE, as the entry read it (host::ctypeCodeset);
    // when not given, UTF-8.
    std::optional<std::string> codeset;
    // How long an Escape waits for the rest of a key's sequence; when not given, ESCDELAY's
    // whole milliseconds, or KeyDecoder::kDefaultEscapeWait.
    std::optional<std::chrono::milliseconds> escapeWait;
  };

  explicit TerminalBackend(Options options);
  // For an owner made after the terminal (the error trap needs the screen, which needs the
  // terminal as its speaker): set before open().
  void setBreakFlag(std::atomic<bool>* flag) { options_.breakFlag = flag; }
  void setOnTerminate(std::function<void(int signo)> onTerminate) { options_.onTerminate = std::move(onTerminate); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  ~TerminalBackend() override;

  // Takes the terminal: checks it (a terminal on both sides, at least 80 by 25), raw mode,
  // signals, cursor hidden. Throws std::runtime_error with a one-line reason.
  void open();
  // Gives the terminal back: scroll region, attributes, cursor shape and mark, the saved
  // modes, the signals' dispositions. Idempotent; safe from a destructor.
  void handBack();
  bool isOpen() const { return open_; }

  void present(const Screen& screen) override;
  std::optional<Key> waitKey() override;
  void startTone(int hertz, std::chrono::milliseconds length) override;
  void silence() override;

  // Acts on a resize, a stop or continue, and an end request that came meanwhile. For waits
  // elsewhere in the program (pauses, the printer's waits).
  void pollSignals();

  // The printer's waits watch the signals: readable after one came (-1 once the terminal is
  // given back); answer() is pollSignals.
  int wakeFd() const override { return open_ ? signals_.wakeFd() : -1; }
  void answer() override { pollSignals(); }
  int* endFlag() override { return SignalWatch::endFlag(); }
  void cutOnEnd(int socket) override { SignalWatch::cutOnEnd(socket); }

  // Whether a Ctrl-C has been typed, for work that reads no keys for a long time (a huge
  // file): what the terminal has sent is read without waiting and kept for the next keys.
  bool breakTyped();

  std::uint64_t bytesWritten() const { return renderer_ ? renderer_->bytesWritten() : 0; }

 private:
  void readWindowSize();
  void enterRawMode();
  void restoreModes();
  void suspend();
  void suspendAsJob();
  void resume();
  void resized();
  void repaint();
  bool readInput();
  // A setting of the environment given; nothing when it is not set.
  std::optional<std::string> setting(const char* name) const;

  Options options_;
  std::unique_ptr<TerminalCaps> caps_;
  std::unique_ptr<TerminalRenderer> renderer_;
  std::unique_ptr<KeyDecoder> decoder_;
  std::optional<ConsoleTone> tone_;
  SignalWatch signals_;
  std::atomic<bool> ownBreakFlag_{false};
  termios saved_{};
  bool open_ = false;
  int rows_ = 0;
  int columns_ = 0;
  const Screen* lastScreen_ = nullptr;
  std::chrono::steady_clock::time_point lastInput_{};
};

// The Escape wait ESCDELAY asks for: nothing when it is not set, else its whole number of
// milliseconds from 0 to kLongestEscapeDelay. Throws std::runtime_error naming the variable
// for any other value.
inline constexpr std::chrono::milliseconds kLongestEscapeDelay{10'000};
std::optional<std::chrono::milliseconds> escapeDelayFrom(const char* value);

}  // namespace console
