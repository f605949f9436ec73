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

#include "bulk/label_export.h"
#include "bulk/label_import.h"
#include "console/run_error.h"
#include "label/label_fields.h"
#include "label/label_file.h"
#include "label/label_names.h"
#include "tests/support/memory_disk.h"

namespace {

using testing_support::Bytes;
using testing_support::MemoryDisk;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Exported {
  int status;
  std::string csv;
};

Exported exportAll(MemoryDisk& disk) {
  std::ostringstream out, err;
  const int status = bulk::exportLabels({}, {}, disk, out, err);
  return {status, out.str()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryDisk original;
  original.add("IN.TGW", Bytes(data, data + size));
  const std::string header = bulk::exportHeader() + "\r\n";

  // The label as the program opens it.
  const console::DiskName name = label::labelNamed("IN")->disk;
  label::LabelRecord label;
  try {
    label = label::loadLabel(original, name);
  } catch (const console::RunError& error) {
    check(error.number == console::errors::kInputPastEnd);
    const Exported exported = exportAll(original);
    check(exported.status == 1 && exported.csv == header);
    return 0;
  }
  const Exported exported = exportAll(original);
  check(exported.status == 0 && exported.csv.rfind(header + "IN,", 0) == 0);

  // The file the program saves for it.
  MemoryDisk saved;
  label::saveLabel(saved, name, label);

  MemoryDisk imported;
  std::istringstream in(exported.csv);
  std::ostringstream out, err;
  const int status = bulk::importCsv(in, "export", {}, imported, out, err);
  bool lineBreak = false;
  for (const label::LabelField& field : label::kLabelFields) {
    lineBreak = lineBreak || (label.*field.member).find_first_of("\r\n") != std::string::npos;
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
