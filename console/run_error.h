#pragma once
// The ways control leaves the normal flow: a numbered failure, the resumption after one,
// and the end of the program.

#include <cstdint>

#include "console/error_numbers.h"

namespace console {

// A failure of a screen, printer, file or directory operation. Components only know the
// number; the error trap stamps the line of the label program's step that was running.
struct RunError {
  std::uint16_t number = 0;
  std::uint16_t line = 0;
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
