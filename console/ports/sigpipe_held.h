#pragma once
// libcups writes to its sockets without MSG_NOSIGNAL: a server that has gone must give an
// error, not end the program with SIGPIPE and leave the terminal as it was set for the
// screen. While one of these lives, the signal is blocked on this thread, and one that
// libcups's writes raised is taken off again before the mask is put back.

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace console {

class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~SigpipeHeld() {
    if (!alreadyPending_) {
      const timespec noWait{};
      sigtimedwait(&pipe_, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t saved_{};
  bool alreadyPending_ = false;
};

}  // namespace console
