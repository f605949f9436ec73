// Preloaded into the program to kill it at the worst moment of a save: its label's blocks
// are written to the disk but not yet flushed, and nothing has been renamed.

#include <signal.h>
#include <unistd.h>

extern "C" int fsync(int) {
  ::kill(::getpid(), SIGKILL);
  return 0;
}
