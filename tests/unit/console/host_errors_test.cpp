// The host's failures as the program sees them: a disk operation's errno as its error
// number, and a failed write's errno as the printer status of its channel.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "console/host_errors.h"
#include "console/printer_port.h"

namespace {

using console::Channel;
using console::DiskOp;

struct ErrnoCase {
  int err;
  DiskOp op;
  int number;
};

TEST(ToErrorNumberTest, HostErrorsBecomeTheProgramsNumbersByOperation) {
  const ErrnoCase cases[] = {
      {ENOSPC, DiskOp::WriteBlock, 61}, {EDQUOT, DiskOp::WriteBlock, 61}, {ENOSPC, DiskOp::Create, 67},
      {EDQUOT, DiskOp::Create, 67},     {EMFILE, DiskOp::Create, 67},     {EINVAL, DiskOp::Create, 67},
      {EROFS, DiskOp::Create, 70},      {EACCES, DiskOp::Create, 70},     {EPERM, DiskOp::WriteBlock, 70},
      {EROFS, DiskOp::WriteBlock, 70},  {EROFS, DiskOp::Remove, 70},      {EACCES, DiskOp::Remove, 70},
      {ENXIO, DiskOp::ReadBlock, 71},   {ENODEV, DiskOp::Create, 71},     {ENOMEDIUM, DiskOp::List, 71},
      {ENOMEDIUM, DiskOp::OpenForReading, 71}, {EIO, DiskOp::WriteBlock, 72}, {EIO, DiskOp::ReadBlock, 72},
      {EIO, DiskOp::OpenForReading, 72}, {EFBIG, DiskOp::WriteBlock, 57}, {EBADF, DiskOp::WriteBlock, 57},
      {ENOENT, DiskOp::OpenForReading, 53}, {EACCES, DiskOp::OpenForReading, 53}, {EACCES, DiskOp::List, 53},
      {ENOENT, DiskOp::Remove, 0},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(console::toErrorNumber(c.err, c.op), c.number) << "errno " << c.err << " op " << static_cast<int>(c.op);
  }
}

struct StatusCase {
  int err;
  std::uint8_t onFile;
  std::uint8_t onNetwork;
  std::uint8_t onHelper;
};

// A full disk is an empty paper tray on a file only; an unreachable network printer is a
// time-out on the network only; a byte that waited too long is a time-out everywhere.
TEST(StatusForErrorTest, HostErrorsBecomePrinterStatusByChannel) {
  using namespace console::printer_status;
  constexpr std::uint8_t kFull = kOutOfPaper | kIoError;
  const StatusCase cases[] = {
      {0, 0, 0, 0},
      {ENOSPC, kFull, kIoError, kIoError},
      {ETIMEDOUT, kTimeOut, kTimeOut, kTimeOut},
      {ECONNREFUSED, kIoError, kTimeOut, kIoError},
      {EPIPE, kIoError, kIoError, kIoError},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(console::statusForError(c.err, Channel::kFile), c.onFile) << "errno " << c.err;
    EXPECT_EQ(console::statusForError(c.err, Channel::kNetwork), c.onNetwork) << "errno " << c.err;
    EXPECT_EQ(console::statusForError(c.err, Channel::kHelper), c.onHelper) << "errno " << c.err;
  }
}

}  // namespace
