#include "label/program/label_files.h"

#include "label/label_file.h"
#include "label/label_names.h"
#include "label/program/label_entry.h"
#include "label/program/label_program.h"

namespace label {

Place saveQuestion(Program& program) {
  auto& screen = program.console.screen;
  auto& keyboard = program.console.keyboard;
  auto& files = program.console.files;
  LabelState& state = program.state;
  if (!askYesOrNo(program, Line::SaveQuestion, "SAVE LABEL ON DISK Y/N:")) {
    deleteQuestion(program);
    return Place::MainScreen;
  }
  clearPromptRow(program);
  // The box shows the eight places of a name; the prompt ends on its opening parenthesis.
  program.at(Line::FileNameBox);
  screen.moveCursor(kPromptRow, 22);
  screen.printText("(        )");
  program.at(Line::FileNameQuestion);
  screen.moveCursor(kPromptRow, 7);
  state.fileName = keyboard.inputText("ENTER FILE NAME(");
  program.at(Line::SaveOpen);
  files.openForWriting(kLabelFileNumber, labelFileText(state.fileName));
  program.at(Line::SaveWrite);
  console::TextFile::Lines lines = files.lines(kLabelFileNumber);
  writeLabel(lines, state.current);
  program.at(Line::SaveClose);
  files.closeAll();
  return Place::MainScreen;
}

void deleteQuestion(Program& program) {
  auto& screen = program.console.screen;
  LabelState& state = program.state;
  if (!askYesOrNo(program, Line::DeleteQuestion, "DELETE THIS LABEL FILE Y/N:")) return;
  clearPromptRow(program);
  program.at(Line::DeletingFile);
  screen.moveCursor(kPromptRow, 1);
  screen.printText("DELETING FILE:");
  screen.printText(state.fileName);
  screen.endLine();
  program.at(Line::DeleteRemove);
  program.console.directory.remove(labelFileText(state.fileName));
}

Place openLabelFile(Program& program) {
  auto& files = program.console.files;
  LabelState& state = program.state;
  program.at(Line::OpenFileNameQuestion);
  program.console.screen.moveCursor(kPromptRow, 1);
  state.fileName = program.console.keyboard.inputText("FILE NAME:");
  state.current.phone.clear();
  program.at(Line::OpenOpen);
  files.openForReading(kLabelFileNumber, labelFileText(state.fileName));
  program.at(Line::OpenRead);
  console::TextFile::Lines lines = files.lines(kLabelFileNumber);
  readLabel(lines, state.current);
  program.at(Line::OpenClose);
  files.closeAll();
  showLabel(program);
  return Place::EditQuestion;
}

}  // namespace label
