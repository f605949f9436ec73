#include "console/disk.h"

#include <cerrno>

#include "console/run_error.h"

namespace console {

namespace {

using namespace errors;


bool isNoSpace(int err) { return err == ENOSPC || err == EDQUOT; }
// The host will not let the disk be written: a read-only file system, or no permission.
bool isWriteProtected(int err) { return err == EROFS || err == EACCES || err == EPERM; }
// The medium is gone, or the device it was on.
bool isNotReady(int err) { return err == ENXIO || err == ENODEV || err == ENOMEDIUM; }

}  // namespace

int toErrorNumber(int err, DiskOp op) {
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

void raiseDiskError(int err, DiskOp op) { raiseError(static_cast<std::uint16_t>(toErrorNumber(err, op))); }

bool isPlainHostName(std::string_view host) {
  if (host.empty() || host == "." || host == "..") return false;
  return host.find('/') == std::string_view::npos && host.find('\0') == std::string_view::npos;
}

}  // namespace console
