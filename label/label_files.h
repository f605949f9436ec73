#pragma once
// Labels on disk: one label per ".TGW" file of five lines. Saving under a typed name, opening
// a file chosen at the main menu, and deleting the file after declining to save.

#include "console/text_file.h"
#include "label/label_record.h"

namespace label {

// Every label file's name is the name as typed followed by this.
inline constexpr const char* kLabelExtension = ".TGW";
// The file number every label file is opened under.
inline constexpr int kLabelFileNumber = 1;

// The five lines of a label file, in the order line1, line2, line3, line4, phone, to the file
// open for writing under `number`.
void writeLabelLines(console::TextFile& files, int number, const LabelRecord& label);
// A label file's lines from the file open for reading under `number`: the four address lines
// always, the phone only when more data follows (a four-line file leaves it empty). One field
// at a time: a short file raises 62 and keeps the fields read before the failure.
void readLabelLines(console::TextFile& files, int number, LabelRecord& label);

struct Program;
enum class Place;

Place saveQuestion(Program& program);
Place openLabelFile(Program& program);
void deleteQuestion(Program& program);

}  // namespace label
