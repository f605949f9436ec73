#pragma once
// libcups, loaded when a printer port first needs it rather than with the program: most runs
// print to a file and should not pay for the library and the thirty others it pulls in. The
// functions the ports call are looked up once, into one table; a port that needs another
// function of libcups adds it to the list below.

#include <cups/cups.h>

#include <memory>
#include <string>

namespace console {

// Every libcups function the printer ports call.
#define TAGWELL_CUPS_FUNCTIONS(X) \
  X(cupsServer)                   \
  X(cupsEncryption)               \
  X(ippPort)                      \
  X(httpConnect2)                 \
  X(httpSetTimeout)               \
  X(httpGetFd)                    \
  X(httpClose)                    \
  X(httpFlushWrite)               \
  X(httpAssembleURIf)             \
  X(cupsGetDefault2)              \
  X(cupsDoRequest)                \
  X(cupsGetResponse)              \
  X(cupsCreateJob)                \
  X(cupsStartDocument)            \
  X(cupsWriteRequestData)         \
  X(cupsCancelJob2)               \
  X(ippNewRequest)                \
  X(ippAddString)                 \
  X(ippAddStrings)                \
  X(ippFindAttribute)             \
  X(ippGetStatusCode)             \
  X(ippGetInteger)                \
  X(ippGetBoolean)                \
  X(ippDelete)                    \
  X(cupsGetNamedDest)             \
  X(cupsCopyDestInfo)             \
  X(cupsGetDestMediaBySize)       \
  X(cupsFindDestDefault)          \
  X(pwgMediaForSize)              \
  X(pwgMediaForPWG)               \
  X(cupsFindDestSupported)        \
  X(cupsFindDestReady)            \
  X(ippGetCount)                  \
  X(ippGetString)                 \
  X(cupsFreeDestInfo)             \
  X(cupsFreeDests)                \
  X(cupsAddOption)                \
  X(cupsFreeOptions)               \
  X(cupsLastErrorString)

struct CupsLibrary {
#define TAGWELL_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  TAGWELL_CUPS_FUNCTIONS(TAGWELL_CUPS_POINTER)
#undef TAGWELL_CUPS_POINTER
};

// The library's stable name: the one every Debian release since libcups2 has shipped.
inline constexpr const char* kCupsLibraryName = "libcups.so.2";

// Finds libcups the first time it is asked for, and the same table after that (the library
// stays loaded for the rest of the run). Nothing, with `error` set to a one-line reason,
// when the library cannot be loaded or lacks a function.
const CupsLibrary* cupsLibrary(std::string& error);

// Loads a library of that name and looks the functions up; nothing, with `error` set, when
// it cannot. (cupsLibrary does this once for libcups; tests name a missing library.)
std::unique_ptr<const CupsLibrary> loadCupsLibrary(const char* name, std::string& error);

// libcups's words for its last failure (it may have none).
std::string lastCupsError(const CupsLibrary& cups);

// Why the queue does not print now, in words ("the CUPS queue labels refuses jobs"): it is not
// there, it is stopped, it refuses jobs, or the server did not answer; empty when it prints.
// Asked on the connection given, so that its time-out bounds the wait. Both CUPS ports ask it
// at a job's first byte.
std::string whyQueueDoesNotPrint(const CupsLibrary& cups, http_t* http, const std::string& queue);

}  // namespace console
