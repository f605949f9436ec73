#pragma once
// The label file (.TGW): a sequential text file of the label's five fields, one a line, in
// the order of the table of fields (line1, line2, line3, line4, phone). A file of four lines
// is a label without a phone. The program's file screens read and write it through their
// numbered files; the commands read and write it on the disk directly.

#include "console/disk.h"
#include "console/disk_name.h"
#include "console/sequential_file.h"
#include "label/label_record.h"

namespace label {

// The five lines of a label file.
void writeLabel(console::LineWriter& out, const LabelRecord& label);

// A label file's lines: the four address lines always, the phone only when more data follows
// (a four-line file leaves it empty). One field at a time: a short file raises 62 "Input past
// end" and keeps the fields read before the failure.
void readLabel(console::LineReader& in, LabelRecord& label);

// Saves the label file `name` (not a device); a failure raises its error and leaves the file
// of that name as it was. With SaveMode::NewName, raises 58 "File already exists" when a file
// took the name meanwhile.
void saveLabel(console::Disk& disk, const console::DiskName& name, const LabelRecord& label,
               console::SaveMode mode = console::SaveMode::Replace);

// Reads the label file `name` (not a device); raises the error of a file that cannot be read.
LabelRecord loadLabel(console::Disk& disk, const console::DiskName& name);

}  // namespace label
