#pragma once
// What the commands beside the interactive program (import, export, print) watch: SIGINT,
// SIGTERM and SIGHUP, through the same signal pipe as the program's own waits. A request to
// end stops a command between two labels, and ends a wait on a printer at once.

#include "console/terminal/signals.h"
#include "console/wait_watch.h"

namespace app {

class CommandStop final : public console::WaitWatch {
 public:
  // Takes the signals over from now on; until then they end the command as they end any
  // program. Idempotent.
  void take();
  // The signal that asked the command to stop, or 0.
  int signal() const;

  int wakeFd() const override { return signals_.wakeFd(); }
  // A request to end throws bulk::StopRequested with its signal.
  void answer() override;
  int* endFlag() override { return console::SignalWatch::endFlag(); }
  void cutOnEnd(int socket) override { console::SignalWatch::cutOnEnd(socket); }

 private:
  console::SignalWatch signals_;
};

}  // namespace app
