#include "label/label_files.h"

#include "label/label_fields.h"
#include "label/label_program.h"

namespace label {

namespace {

constexpr const char* kExtension = kLabelExtension;
constexpr int kLabelFile = kLabelFileNumber;

}  // namespace

void writeLabelLines(console::TextFile& files, int number, const LabelRecord& label) {
  for (const LabelField& field : kLabelFields) files.writeLine(number, label.*field.member);
}

void readLabelLines(console::TextFile& files, int number, LabelRecord& label) {
  label.phone.clear();
  for (Text* line : {&label.line1, &label.line2, &label.line3, &label.line4}) *line = files.readLine(number);
  if (!files.atEnd(number)) label.phone = files.readLine(number);
}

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
  files.openForWriting(kLabelFile, state.fileName + kExtension);
  program.at(Line::SaveWrite);
  writeLabelLines(files, kLabelFile, state.current);
  program.at(Line::SaveClose);
  files.closeAll();
  return Place::MainScreen;
}

// Asks for no name: the file removed is the one state.fileName holds at this point.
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
  program.console.directory.remove(state.fileName + kExtension);
}

Place openLabelFile(Program& program) {
  auto& files = program.console.files;
  LabelState& state = program.state;
  program.at(Line::OpenFileNameQuestion);
  program.console.screen.moveCursor(kPromptRow, 1);
  state.fileName = program.console.keyboard.inputText("FILE NAME:");
  state.current.phone.clear();
  program.at(Line::OpenOpen);
  files.openForReading(kLabelFile, state.fileName + kExtension);
  program.at(Line::OpenRead);
  readLabelLines(files, kLabelFile, state.current);
  program.at(Line::OpenClose);
  files.closeAll();
  showLabel(program);
  return Place::EditQuestion;
}

}  // namespace label
