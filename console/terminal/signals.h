#pragma once
// The signals the terminal program answers. The handlers only record what came and wake the
// waiting loop through a pipe; the main flow acts on them (a handler that redrew or exited
// could interrupt any step half done).
//
// SIGINT is the Break (the terminal sends it only when Ctrl-C is not read as a byte, for
// instance `kill -INT`); SIGWINCH a new window size; SIGTSTP a request to stop (from outside:
// the terminal's own Ctrl-Z arrives as a byte, and the terminal stops itself as a job, see
// stopAsJob); SIGCONT the return from a stop; SIGTERM and SIGHUP a request to end.

#include <termios.h>

#include <atomic>
#include <string>

namespace console {

class SignalWatch {
 public:
  SignalWatch() = default;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch() { restore(); }

  // Installs the handlers; a SIGINT sets `breakFlag`. Only one watch is installed at a time.
  // Throws std::runtime_error when the pipe cannot be made or another watch is installed.
  void install(std::atomic<bool>& breakFlag);
  // For a command without a screen: only SIGINT, SIGTERM and SIGHUP are taken, each a request
  // to end (SIGINT too, as the shell's Ctrl-C); a stop and the rest keep their usual actions.
  void installForCommand();
  // The dispositions as they were before install; idempotent.
  void restore();
  bool installed() const { return installed_; }

  // Readable after any of the signals came; drain() empties it.
  int wakeFd() const { return wakeRead_; }
  void drain();

  // Each returns whether that signal came since the last call, and forgets it.
  bool takeInterrupt();
  bool takeResize();
  bool takeStop();
  bool takeContinue();
  // The number of a SIGTERM or SIGHUP that came, or 0.
  int takeTerminate();
  // The same, left in place (and the end flag with it): for a command that ends on it.
  static int terminateSignal();
  // Not 0 from the moment a SIGTERM or SIGHUP comes until takeTerminate takes it: set by the
  // handler itself, for a library call that watches an int to give up its wait.
  static int* endFlag();
  // A socket the handler of a SIGTERM or SIGHUP shuts down (-1: none); see WaitWatch.
  static void cutOnEnd(int socket);

  // Whether a shell's job control can take the program back after it stops itself: not when
  // the program was started with SIGTSTP ignored (as a job that must not stop), nor when it
  // leads its own session (started straight on a terminal: nothing could continue it).
  bool jobControlAvailable() const;
  // Stops the program as the terminal's suspend key would: SIGTSTP with its usual action, so
  // the shell takes the terminal; returns once the program is continued. In a process group
  // that no shell controls any more the system drops the signal, and this returns at once.
  void stopAsJob();

  // A Linux console whose tone a Break cuts off at once (-1 for none).
  void setToneFd(int fd);

  // What a fatal signal (a crash, an abort, SIGQUIT from outside) still does before the
  // program dies: writes `bytes` (cursor shown, attributes reset) to `fd` and puts back the
  // terminal's `modes`, so that even then the terminal is not left raw with no cursor.
  void setEmergencyHandBack(int fd, const termios& modes, const std::string& bytes);

 private:
  bool installed_ = false;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

}  // namespace console
