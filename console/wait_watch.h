#pragma once
// What a wait on the world outside (a printer that takes no bytes, a network connection being
// made, a print server's answer) watches besides the thing it waits for: a request to end the
// program from outside (SIGTERM, SIGHUP), or anything else the signals bring, must not wait
// for the printer's time-out, which may be long.

namespace console {

class WaitWatch {
 public:
  virtual ~WaitWatch() = default;
  // Readable when something came that must be answered now; -1 when nothing can come.
  virtual int wakeFd() const = 0;
  // Answers what came, and then returns; a request to end ends the program here instead (the
  // error trap's stop, which throws ProgramEnded). Nothing when nothing came.
  virtual void answer() = 0;
  // Not 0 once a request to end has come that answer() has not yet taken. For a wait inside
  // a library's call, which cannot answer there but can watch this and give up; the caller
  // answers as soon as the library has returned.
  virtual int* endFlag() = 0;
  // A connection to be shut down the moment a request to end comes (-1: none), for a wait
  // inside a library's call that looks at no flag: the shut-down connection ends that wait.
  virtual void cutOnEnd(int socket) = 0;
  // Whether the program is stopping on a request to end (or the Break) already answered. A
  // wait on a process of the program's own that may have stopped (the drawing helper) then
  // gives it a moment only; the other waits go on, and a further request cuts them short.
  virtual bool stopping() const { return false; }
};

}  // namespace console
