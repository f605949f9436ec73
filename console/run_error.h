#pragma once
// The ways control leaves the normal flow: a numbered failure, the resumption after one,
// and the end of the program.

#include <cstdint>

#include "console/error_numbers.h"

namespace console {

// A failure of a screen, printer, file or directory operation. Components only know the
// number; the error trap stamps the line of the label program's step that was running.
// A failure the host reported keeps the host's reason (its errno) beside the number, for the
// commands, which tell it in words; the program's screens show the number alone.
struct RunError {
  RunError() = default;
  RunError(std::uint16_t number_, std::uint16_t line_, int cause_ = 0) : number(number_), line(line_), cause(cause_) {}

  std::uint16_t number = 0;
  std::uint16_t line = 0;
  int cause = 0;  // the host's error code, or 0 when none is known
};

[[noreturn]] inline void raiseError(std::uint16_t number) { throw RunError{number, 0}; }

// Thrown by ErrorTrap::resumeAt: the flow continues at `place`, one of the flow's own places
// (the label program's Place).
template <class Place>
struct Resume {
  Place place;
};

// Thrown once the program's stop has been carried out; the entry returns `status`.
struct ProgramEnded {
  int status = 0;
};

}  // namespace console
