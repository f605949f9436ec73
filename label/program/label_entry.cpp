#include "label/program/label_entry.h"

#include "console/answer_parsing.h"
#include "console/keyboard.h"
#include "label/label_fields.h"
#include "label/program/label_program.h"

namespace label {

static_assert(kFieldPlaces.size() == kLabelFields.size());
// A field typed in full at the line editor is one the label can hold, and no more.
static_assert(console::EditedLine::kMaxLength == kLongestField);

void enterField(Program& program, int k) {
  auto& screen = program.console.screen;
  const FieldPlace& place = kFieldPlaces[static_cast<std::size_t>(k - 1)];
  program.at(Line::EnterField);
  screen.moveCursor(place.row, place.column);
  field(program.state.current, k) = program.console.keyboard.inputLine(place.prompt);
}

Place newLabel(Program& program) {
  for (int k = 1; k <= static_cast<int>(kLabelFields.size()); ++k) enterField(program, k);
  showLabel(program);
  return Place::EditQuestion;
}

void showLabel(Program& program) {
  auto& screen = program.console.screen;
  program.at(Line::ShowLabel);
  // Nothing is blanked first: the end of an earlier, longer text stays visible.
  for (int k = 1; k <= static_cast<int>(kLabelFields.size()); ++k) {
    const FieldPlace& place = kFieldPlaces[static_cast<std::size_t>(k - 1)];
    screen.moveCursor(place.row, place.column);
    screen.printText(place.prompt);
    screen.printText(field(program.state.current, k));
    screen.endLine();
  }
  screen.moveCursor(8, 43);
  screen.printText("FILE NAME:");
  screen.printText(program.state.fileName);
  screen.endLine();
}

Place editQuestion(Program& program) {
  auto& screen = program.console.screen;
  auto& keyboard = program.console.keyboard;
  LabelState& state = program.state;
  for (;;) {
    if (!askYesOrNo(program, Line::EditQuestion, "EDIT Y/N?:")) return Place::PrintQuestion;
    // The field number is asked over the edit question, without blanking the row.
    do {
      program.at(Line::FieldNumberQuestion);
      screen.moveCursor(kPromptRow, 1);
      state.fieldNumber = keyboard.inputNumber("LINE # TO EDIT?:");
    } while (state.fieldNumber < 1 || state.fieldNumber > static_cast<float>(kLabelFields.size()));
    program.at(Line::FieldNumberRounding);
    const int k = console::roundToInteger(state.fieldNumber);
    enterField(program, k);
    showLabel(program);
  }
}

}  // namespace label
