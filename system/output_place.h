#pragma once
// Where a finished output is put: the one rule every output of every command follows.
//
// A regular file, or a name with nothing at it, is written as a new file beside the name and
// renamed over it when whole, so that a reader never sees half of it and a failure leaves the
// old file as it was. Anything else at the name (a device such as /dev/null, a FIFO, a socket,
// a terminal, a name of an open descriptor such as /dev/stdout, whatever it leads to) is never
// renamed over: the rename would put a file in its place, and a device replaced by a file
// breaks every program that uses it. Such an output is written in place, or refused where the
// output cannot be written so.

#include <cstdint>

namespace host {

enum class Placement : std::uint8_t {
  Beside,   // a regular file or nothing: written beside the name, renamed over it when whole
  InPlace,  // anything else: opened and written as it is
};

// How an output at `name` (relative to the directory open as `directory`, or AT_FDCWD) is
// put there. Links are followed: a link to a device is written in place like the device, a
// link to nothing is replaced like nothing, and a name in /proc or a link into it (/dev/stdout,
// /dev/fd/N) is its descriptor's file, written in place. A name that cannot be looked at is written
// beside, where making the file tells the reason.
Placement placementOf(int directory, const char* name);

// What renameOverFile answers when something other than a regular file stands at the name;
// no errno is negative.
inline constexpr int kNotARegularFile = -1;

// Renames the finished file `temporary` over `name`, both in `directory`, unless by now
// something other than a regular file stands at `name` (it came there while the output was
// written): 0, the errno of the rename, or kNotARegularFile, the temporary file left as it
// was.
int renameOverFile(int directory, const char* temporary, const char* name);

}  // namespace host
