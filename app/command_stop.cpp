#include "app/command_stop.h"

#include "bulk/label_print_run.h"

namespace app {

void CommandStop::take() {
  if (!signals_.installed()) signals_.installForCommand();
}

int CommandStop::signal() const { return signals_.installed() ? console::SignalWatch::terminateSignal() : 0; }

void CommandStop::answer() {
  signals_.drain();
  if (const int signo = signal()) throw bulk::StopRequested{signo};
}

}  // namespace app
