// The host's reason beside the error number when a command cannot read or save a label file:
// a label file that may not be read, a folder that is read-only or full, a file to replace
// that may not be replaced. The disk is the in-memory one, told which host error to give, so
// that a refusal root would never meet (a file of mode 000) is seen as an ordinary user sees it.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "bulk/label_print_run.h"
#include "tests/support/memory_disk.h"
#include "tests/unit/bulk/bulk_fixture.h"

namespace bulk_testing {
namespace {

using testing_support::MemoryDisk;

struct CauseCase {
  const char* what;
  std::function<void(MemoryDisk&)> inject;
  const char* command;  // export, print or import (of one row named ANN, with --replace)
  int status;
  std::string err;
};

// The commands over a disk that holds ANN.TGW.
struct Ran {
  int status = -1;
  std::string err;
};

Ran runCommand(const CauseCase& c) {
  MemoryDisk disk;
  disk.add("ANN.TGW", labelFile({"old", "", "", "", ""}));
  c.inject(disk);
  std::ostringstream out;
  std::ostringstream err;
  Ran ran;
  const std::string command = c.command;
  if (command == "export") {
    ran.status = bulk::exportLabels({"ANN"}, {}, disk, out, err);
  } else if (command == "print") {
    ran.status = bulk::readLabelsToPrint({"ANN.TGW"}, disk, err) ? 0 : 2;
  } else {
    std::istringstream csv("name,line1\nANN,new\n");
    bulk::ImportOptions options;
    options.replace = true;
    ran.status = bulk::importCsv(csv, "labels.csv", options, disk, out, err);
  }
  ran.err = err.str();
  return ran;
}

TEST(CommandCauses, EachFailureNamesTheFileAndTheHostsReason) {
  const CauseCase cases[] = {
      {"a label file that may not be read, exported", [](MemoryDisk& d) { d.openErr = EACCES; }, "export", 1,
       "tagwell export: ANN.TGW: error 53 File not found: Permission denied; left out\n"},
      {"a label file that may not be read, printed", [](MemoryDisk& d) { d.openErr = EACCES; }, "print", 2,
       "tagwell print: ANN.TGW: error 53 File not found: Permission denied\n"},
      {"a read-only folder", [](MemoryDisk& d) { d.createErr = EROFS; }, "import", 1,
       "tagwell import: row 2: ANN.TGW not written: error 70 Disk Write Protect: Read-only file system; the import "
       "stops here\n"},
      {"a folder that may not be written", [](MemoryDisk& d) { d.createErr = EACCES; }, "import", 1,
       "tagwell import: row 2: ANN.TGW not written: error 70 Disk Write Protect: Permission denied; the import stops "
       "here\n"},
      {"a full disk", [](MemoryDisk& d) { d.writeErr = ENOSPC; }, "import", 1,
       "tagwell import: row 2: ANN.TGW not written: error 61 Disk full: No space left on device; the import stops "
       "here\n"},
      {"a file that may not be replaced", [](MemoryDisk& d) { d.renameErr = EPERM; }, "import", 1,
       "tagwell import: row 2: ANN.TGW not written: error 70 Disk Write Protect: Operation not permitted; the import "
       "stops here\n"},
      {"a failure the host gives no reason for", [](MemoryDisk& d) { d.add("ANN.TGW", "one\r\n\x1a"); },
       "export", 1, "tagwell export: ANN.TGW: error 62 Input past end; left out\n"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran ran = runCommand(c);
    EXPECT_EQ(ran.err, c.err);
    // A save that failed, even the first of the import, is a failure of the run (1), not a
    // file that could not be read (2).
    EXPECT_EQ(ran.status, c.status);
  }
}

}  // namespace
}  // namespace bulk_testing
