#include "label/program/label_printing.h"

#include "label/printed_label.h"
#include "label/program/label_program.h"

namespace label {

Place printQuestion(Program& program) {
  auto& screen = program.console.screen;
  auto& keyboard = program.console.keyboard;
  LabelState& state = program.state;
  if (!askYesOrNo(program, Line::PrintQuestion, "PRINT LABELS? Y/N:")) return Place::SaveQuestion;

  clearPromptRow(program);
  program.at(Line::CopiesQuestion);
  screen.moveCursor(kPromptRow, 1);
  state.copies = keyboard.inputNumber("NUMBER OF COPIES:");
  state.limit = state.copies;
  state.copy = 1;
  // The run of copies is one print job; a spooler lists it under what it prints.
  program.console.printer.nameJobs(printJobTitle(state.current.line1, state.copies));
  // The count is single precision; past 16777216 adding one no longer changes it, and the
  // loop would never end, so the printing stops where the count stops growing.
  while (!(state.copy > state.limit)) {
    program.at(Line::PrintingStatus);
    screen.moveCursor(kPromptRow, 1);
    screen.printText("PRINTING LABEL #");
    screen.printNumber(state.copy);
    screen.printText("OF");
    screen.printNumber(state.copies);
    screen.endLine();
    program.at(Line::PrintingLabel);
    printLabel(program.console.printer, state.current);
    const float next = state.copy + 1.0f;
    if (next == state.copy) break;
    state.copy = next;
  }
  return Place::EditQuestion;
}

}  // namespace label
