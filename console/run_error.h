#pragma once
// The ways control leaves the normal flow: a numbered failure, the resumption after one,
// and the end of the program.

#include <cstdint>

namespace console {

// A failure of a screen, printer, file or directory operation. Components only know the
// number; the error trap stamps the line of the label program's step that was running.
struct RunError {
  std::uint16_t number = 0;
  std::uint16_t line = 0;
};

[[noreturn]] inline void raiseError(std::uint16_t number) { throw RunError{number, 0}; }

// The numbers of the failures the files and the directory raise, by name.
namespace errors {
inline constexpr std::uint16_t kIllegalFunctionCall = 5;
inline constexpr std::uint16_t kBadFileNumber = 52;
inline constexpr std::uint16_t kFileNotFound = 53;
inline constexpr std::uint16_t kBadFileMode = 54;
inline constexpr std::uint16_t kAlreadyOpen = 55;
inline constexpr std::uint16_t kDeviceIoError = 57;
inline constexpr std::uint16_t kDiskFull = 61;
inline constexpr std::uint16_t kInputPastEnd = 62;
inline constexpr std::uint16_t kBadFileName = 64;
inline constexpr std::uint16_t kTooManyFiles = 67;
inline constexpr std::uint16_t kDeviceUnavailable = 68;
inline constexpr std::uint16_t kWriteProtect = 70;
inline constexpr std::uint16_t kNotReady = 71;
inline constexpr std::uint16_t kMediaError = 72;
}  // namespace errors

// Thrown by ErrorTrap::resumeAt: the flow continues at `place` (a place of the label program).
struct Resume {
  int place = 0;
};

// Thrown once the program's stop has been carried out; the entry returns `status`.
struct ProgramEnded {
  int status = 0;
};

}  // namespace console
