#pragma once
// The program's label files: saving under a typed name, opening a file chosen at the main
// menu, and deleting the file after declining to save. The file goes through the numbered
// files, so that a typed name may also select a device (LPT1: prints the label's lines); its
// lines are the label file's (label/label_file.h).

namespace label {

// The file number every label file is opened under.
inline constexpr int kLabelFileNumber = 1;

struct Program;
enum class Place;

Place saveQuestion(Program& program);
Place openLabelFile(Program& program);
void deleteQuestion(Program& program);

}  // namespace label
