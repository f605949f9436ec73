// Arbitrary label files through export and import, over disks held in memory.
//
// Input: the bytes of a label file. Checked: export writes the header and one row for it (or,
// for a file too short to hold a label, leaves it out and says so); importing that row gives
// exactly the file the program saves after opening the label, unless a field holds a line
// break, which import refuses; and the imported file exports to the same CSV again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bulk/file_layer.h"
#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "console/run_error.h"
#include "label/label_files.h"
#include "tests/unit/console/files_memory_disk.h"

namespace {

using files_test::Bytes;
using files_test::MemoryDisk;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Exported {
  int status;
  std::string csv;
};

Exported exportAll(MemoryDisk& disk) {
  bulk::FileLayer layer(disk);
  std::ostringstream out, err;
  const int status = bulk::exportLabels({}, {}, layer.files, layer.directory, out, err);
  return {status, out.str()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryDisk original;
  original.add("IN.TGW", Bytes(data, data + size));
  const std::string header = bulk::exportHeader() + "\r\n";

  // The label as the program opens it.
  label::LabelRecord label;
  {
    bulk::FileLayer layer(original);
    try {
      layer.files.openForReading(1, "IN.TGW");
      label::readLabelLines(layer.files, 1, label);
      layer.files.closeAll();
    } catch (const console::RunError& error) {
      check(error.number == console::errors::kInputPastEnd);
      const Exported exported = exportAll(original);
      check(exported.status == 1 && exported.csv == header);
      return 0;
    }
  }
  const Exported exported = exportAll(original);
  check(exported.status == 0 && exported.csv.rfind(header + "IN,", 0) == 0);

  // The file the program saves for it.
  MemoryDisk saved;
  {
    bulk::FileLayer layer(saved);
    layer.files.openForWriting(1, "IN.TGW");
    label::writeLabelLines(layer.files, 1, label);
    layer.files.closeAll();
  }

  MemoryDisk imported;
  bulk::FileLayer layer(imported);
  std::istringstream in(exported.csv);
  std::ostringstream out, err;
  const int status = bulk::importCsv(in, "export", {}, layer.files, imported, out, err);
  bool lineBreak = false;
  for (const std::string* field : {&label.line1, &label.line2, &label.line3, &label.line4, &label.phone}) {
    lineBreak = lineBreak || field->find_first_of("\r\n") != std::string::npos;
  }
  if (lineBreak) {
    check(status == bulk::kSomeRefused && imported.files.empty());
    return 0;
  }
  check(status == bulk::kAllImported);
  check(imported.files.size() == 1 && imported.files["IN.TGW"] == saved.files["IN.TGW"]);
  check(exportAll(imported).csv == exported.csv);
  return 0;
}
