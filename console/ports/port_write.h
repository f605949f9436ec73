#pragma once
// Handing bytes to a descriptor that may keep the program waiting (a printer device or a
// network connection), with a limit on how long any byte may wait to be taken. The host's
// failures read as printer status through statusForError (console/host_errors.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/types.h>

#include "console/host_errors.h"
#include "console/wait_watch.h"

namespace console {

struct TimedWrite {
  std::size_t written = 0;
  int error = 0;  // 0 when all went out; ETIMEDOUT when a byte waited too long; else errno
};

using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes the bytes in order through `call` on a non-blocking descriptor, waiting while the
// descriptor is full. The time-out starts again whenever a byte is taken, so it bounds the
// wait for each byte, not the whole run. While it waits, what `watch` brings is answered at
// once (which may end the program); the wait then goes on.
TimedWrite writeWithin(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout,
                       WriteCall call, WaitWatch* watch = nullptr);

// Waits until `fd` shows one of `events` (poll's), answering what `watch` brings meanwhile:
// false once the deadline has passed first. A poll failure other than a signal counts as
// ready, so that the next call on the descriptor tells what it is up to.
bool waitReady(int fd, short events, std::chrono::steady_clock::time_point deadline, WaitWatch* watch);

// Whether a status stops the output: the time-out or the I/O error line (an empty paper
// tray on its own does not).
bool statusStopsOutput(std::uint8_t status);

}  // namespace console
