#pragma once
// Labels on disk: one label per ".TGW" file of five lines. Saving under a typed name, opening
// a file chosen at the main menu, and deleting the file after declining to save.

namespace label {

struct Program;
enum class Place;

Place saveQuestion(Program& program);
Place openLabelFile(Program& program);
void deleteQuestion(Program& program);

}  // namespace label
