#pragma once
// Every error number of the program, once: its number, the name the code raises it by, and
// the text the error report shows. A number not in the table reports as "Unprintable error".

#include <cstdint>
#include <span>
#include <string>

namespace console {

// X(number, name, text) for each row.
#define TAGWELL_ERROR_TABLE(X)                          \
  X(2, kSyntaxError, "Syntax error")                    \
  X(3, kReturnWithoutGosub, "RETURN without GOSUB")     \
  X(4, kOutOfData, "Out of DATA")                       \
  X(5, kIllegalFunctionCall, "Illegal function call")   \
  X(6, kOverflow, "Overflow")                           \
  X(7, kOutOfMemory, "Out of memory")                   \
  X(9, kSubscriptOutOfRange, "Subscript out of range")  \
  X(11, kDivisionByZero, "Division by zero")            \
  X(13, kTypeMismatch, "Type mismatch")                 \
  X(14, kOutOfStringSpace, "Out of string space")       \
  X(16, kFormulaTooComplex, "String formula too complex") \
  X(19, kNoResume, "No RESUME")                         \
  X(20, kResumeWithoutError, "RESUME without error")    \
  X(24, kDeviceTimeout, "Device Timeout")               \
  X(25, kDeviceFault, "Device Fault")                   \
  X(27, kOutOfPaper, "Out of Paper")                    \
  X(50, kFieldOverflow, "FIELD overflow")               \
  X(51, kInternalError, "Internal error")               \
  X(52, kBadFileNumber, "Bad file number")              \
  X(53, kFileNotFound, "File not found")                \
  X(54, kBadFileMode, "Bad file mode")                  \
  X(55, kAlreadyOpen, "File already open")              \
  X(57, kDeviceIoError, "Device I/O Error")             \
  X(58, kFileExists, "File already exists")             \
  X(61, kDiskFull, "Disk full")                         \
  X(62, kInputPastEnd, "Input past end")                \
  X(63, kBadRecordNumber, "Bad record number")          \
  X(64, kBadFileName, "Bad file name")                  \
  X(67, kTooManyFiles, "Too many files")                \
  X(68, kDeviceUnavailable, "Device Unavailable")       \
  X(69, kBufferOverflow, "Communication buffer overflow") \
  X(70, kWriteProtect, "Disk Write Protect")            \
  X(71, kNotReady, "Disk not Ready")                    \
  X(72, kMediaError, "Disk Media Error")

// The numbers by name, for every raise: errors::kFileNotFound and so on.
namespace errors {
#define TAGWELL_ERROR_NUMBER(number, name, text) inline constexpr std::uint16_t name = number;
TAGWELL_ERROR_TABLE(TAGWELL_ERROR_NUMBER)
#undef TAGWELL_ERROR_NUMBER
}  // namespace errors

struct ErrorRow {
  std::uint16_t number;
  const char* name;
  const char* text;
};

// The rows in the order of their numbers.
std::span<const ErrorRow> errorTable();

// The text the report shows for a number.
const char* errorText(std::uint16_t number);

// An error as the commands tell it in words: "error 61 Disk full".
std::string errorMessage(std::uint16_t number);

}  // namespace console
