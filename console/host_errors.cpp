#include "console/host_errors.h"

#include <cerrno>
#include <cstring>

#include "console/printer_port.h"
#include "console/run_error.h"

namespace console {

namespace {

bool isNoSpace(int err) { return err == ENOSPC || err == EDQUOT; }
// The host will not let the disk be written: a read-only file system, or no permission.
bool isWriteProtected(int err) { return err == EROFS || err == EACCES || err == EPERM; }
// The medium is gone, or the device it was on.
bool isNotReady(int err) { return err == ENXIO || err == ENODEV || err == ENOMEDIUM; }

}  // namespace

int toErrorNumber(int err, DiskOp op) {
  using namespace errors;
  if (err == 0) return 0;
  if (isNotReady(err)) return kNotReady;
  if (err == EIO) return kMediaError;
  switch (op) {
    case DiskOp::OpenForReading:
    case DiskOp::Inspect:
    case DiskOp::List:
      // A file that cannot be opened or found is, to the program, not there.
      return kFileNotFound;
    case DiskOp::ReadBlock:
      return kMediaError;
    case DiskOp::Create:
      if (isWriteProtected(err)) return kWriteProtect;
      return kTooManyFiles;  // no room for it, or a name the host cannot hold
    case DiskOp::WriteBlock:
      if (isNoSpace(err)) return kDiskFull;
      // A save under a new name whose name was taken meanwhile.
      if (err == EEXIST) return kFileExists;
      if (isWriteProtected(err)) return kWriteProtect;
      return kDeviceIoError;
    case DiskOp::Remove:
      // A file that went meanwhile is as good as deleted; any other refusal is reported, so
      // that a file the user asked to delete is never silently kept.
      if (err == ENOENT) return 0;
      if (isWriteProtected(err)) return kWriteProtect;
      return kMediaError;
  }
  return kMediaError;
}

void raiseDiskError(int err, DiskOp op) { throw RunError{static_cast<std::uint16_t>(toErrorNumber(err, op)), 0, err}; }

std::string errorWithCause(const RunError& error) {
  std::string text = errorMessage(error.number);
  if (error.cause == kNotRegularFile) {
    text += ": not a regular file";
  } else if (error.cause != 0) {
    text += std::string(": ") + std::strerror(error.cause);
  }
  return text;
}

namespace {

// The errors that read otherwise than as an I/O error, on each channel.
struct ErrorStatus {
  int error;
  std::uint8_t onFile;
  std::uint8_t onNetwork;
  std::uint8_t onHelper;
};

constexpr std::uint8_t kTimeOut = printer_status::kTimeOut;
constexpr std::uint8_t kIoError = printer_status::kIoError;
constexpr std::uint8_t kOutOfPaper = printer_status::kOutOfPaper;
constexpr ErrorStatus kErrorStatuses[] = {
    {ENOSPC, kOutOfPaper | kIoError, kIoError, kIoError},
    {EDQUOT, kOutOfPaper | kIoError, kIoError, kIoError},
    {ETIMEDOUT, kTimeOut, kTimeOut, kTimeOut},
    {ECONNREFUSED, kIoError, kTimeOut, kIoError},
    {EHOSTUNREACH, kIoError, kTimeOut, kIoError},
    {ENETUNREACH, kIoError, kTimeOut, kIoError},
    {EHOSTDOWN, kIoError, kTimeOut, kIoError},
    {ENETDOWN, kIoError, kTimeOut, kIoError},
};

}  // namespace

std::uint8_t statusForError(int error, Channel channel) {
  if (error == 0) return 0;
  for (const ErrorStatus& e : kErrorStatuses) {
    if (e.error != error) continue;
    switch (channel) {
      case Channel::kFile:
        return e.onFile;
      case Channel::kNetwork:
        return e.onNetwork;
      case Channel::kHelper:
        return e.onHelper;
    }
  }
  return printer_status::kIoError;
}

}  // namespace console
