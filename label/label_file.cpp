#include "label/label_file.h"

#include "label/label_fields.h"

namespace label {

// Every field the check lets through reads back as the one line it was written as.
static_assert(kLongestField <= console::kLongestLine);

void writeLabel(console::LineWriter& out, const LabelRecord& label) {
  for (const LabelField& field : kLabelFields) out.writeLine(label.*field.member);
}

void readLabel(console::LineReader& in, LabelRecord& label) {
  label.phone.clear();
  for (std::size_t k = 0; k < kLabelFields.size(); ++k) {
    console::Text& field = label.*kLabelFields[k].member;
    // The fields after the address lines are there only when data follows.
    if (k >= kAddressLines && in.atEnd()) break;
    field = in.readLine();
  }
}

void saveLabel(console::Disk& disk, const console::DiskName& name, const LabelRecord& label, console::SaveMode mode) {
  console::SequentialWriter file(disk, name.actualDrive(), console::hostName(name), mode);
  writeLabel(file, label);
  file.finish();
}

LabelRecord loadLabel(console::Disk& disk, const console::DiskName& name) {
  console::SequentialReader file(disk, name.actualDrive(), console::hostName(name));
  LabelRecord label;
  readLabel(file, label);
  return label;
}

}  // namespace label
