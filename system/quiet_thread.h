#pragma once
// A thread of the program's own work (reading ahead, making files ahead) that never takes a
// signal: the signals stay with the thread that started it, which watches them.

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace host {

// Starts `work` on a thread of its own with every signal blocked.
template <typename Work>
std::thread threadWithoutSignals(Work&& work) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread(std::forward<Work>(work));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace host
