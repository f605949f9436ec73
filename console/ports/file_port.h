#pragma once
// A printer port that appends the bytes to a file, exactly as sent.

#include <string>
#include <utility>
#include <sys/types.h>

#include "console/printer_port.h"

namespace console {

class FilePrinterPort final : public PrinterPort {
 public:
  // Whether the file may be reached through a symbolic link. A file the user named may be a
  // link of the user's own making; the default file in the current folder never is, so that
  // a link planted in a shared folder cannot make printing append to a file elsewhere.
  enum class Links : bool { Followed, Refused };

  // The file is made at the first byte, with the user's umask, not at start, so that a run
  // that prints nothing leaves nothing behind. A refused link fails that first byte as a
  // device fault.
  explicit FilePrinterPort(std::string path, Links links = Links::Followed);
  ~FilePrinterPort() override;
  FilePrinterPort(const FilePrinterPort&) = delete;
  FilePrinterPort& operator=(const FilePrinterPort&) = delete;

  // A file has no printer to reset, and no byte may go out at start.
  void initialise() override {}
  PortResult send(std::span<const std::uint8_t> bytes) override;
  // The next byte looks again at which file the name leads to.
  void endJob() override { checkName_ = true; }
  std::string takeFailureCause() override { return std::exchange(cause_, std::string()); }

 private:
  // Opens the file, or opens it again when the name no longer leads to the open file (the
  // user removed or replaced it to start afresh). Returns 0 or the errno of the failure.
  int openCurrent();
  // A failure of the host's (its errno) in words, the file named.
  std::string cause(int error) const;

  std::string path_;
  Links links_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Whether the name is looked at before the next write: at the first byte of each print job
  // (the user replaces the file while the program waits for a key, not in the middle of a
  // label) and after a failure, so that within a job each operation is one write.
  bool checkName_ = true;
  std::string cause_;  // of the last failure, until taken
};

}  // namespace console
