#pragma once
// The host's failures (errno) as the program sees them, in one place: as the error number of
// a disk operation, and as the printer status of bytes that did not go out.

#include <cstdint>
#include <string>

#include "console/run_error.h"

namespace console {

// What a disk operation was doing when the host refused it; the same host error means a
// different failure of the program depending on it.
enum class DiskOp : std::uint8_t {
  OpenForReading,
  ReadBlock,
  Create,     // creating the temporary file of a save
  WriteBlock, // also the flush and the rename that end a save
  Remove,
  Inspect,    // finding out whether a file exists
  List,
};

// The host error a disk gives for a name that is there but is no regular file (a pipe, a
// device, a socket), which no errno says; a folder is EISDIR.
inline constexpr int kNotRegularFile = -1;

// The program's error number for a host error code, or 0 for a failure that needs no report
// (a file to be deleted that is already gone).
int toErrorNumber(int err, DiskOp op);

// Raises the error number of a host error that is to be reported, the host error kept as its
// cause.
[[noreturn]] void raiseDiskError(int err, DiskOp op);

// An error as the commands tell it: its number and text, then the host's reason when one is
// known ("error 70 Disk Write Protect: Permission denied").
std::string errorWithCause(const RunError& error);

// What printer bytes went to when the host reported a failure.
enum class Channel {
  kFile,     // a file or a device
  kNetwork,  // a connection to a network printer
  kHelper,   // the socket of the drawing helper of a pdf: or cups-pdf: port
};

// The host's failure as printer status: on a file or a device no space left reads as an
// empty paper tray with the I/O error line; a failure to get through to a network printer as
// a time-out; a time-out (ETIMEDOUT, a byte that waited too long) as a time-out on every
// channel; anything else (the printer breaking the connection, a fault, a helper that has
// gone) as an I/O error. 0 for no failure.
std::uint8_t statusForError(int error, Channel channel);

}  // namespace console
