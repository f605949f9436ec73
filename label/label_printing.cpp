#include "label/label_printing.h"

#include "label/label_program.h"

namespace label {

void printLabel(console::Printer& printer, const LabelRecord& label) {
  // A port that draws the labels places this one on a label of its own, however many printer
  // lines the one before took; the bytes are the same.
  printer.startLabel();
  for (const Text* line : {&label.line1, &label.line2, &label.line3, &label.line4}) {
    printer.printText(*line);
    printer.endLine();
  }
  // Two empty lines take the paper to the next label.
  for (int i = 0; i < 2; ++i) {
    printer.printText("");
    printer.endLine();
  }
}

namespace {

// How many labels a count prints: the loop below counts from 1 while the copy is not above
// the count, and stops where single precision stops counting (2 to the power 24).
long long labelsFor(float copies) {
  constexpr float kLastCount = 16777216.0f;
  if (!(copies >= 1.0f)) return 0;
  return static_cast<long long>(copies < kLastCount ? copies : kLastCount);
}

}  // namespace

Text printJobTitle(const Text& firstLine, float copies) {
  const long long labels = labelsFor(copies);
  const Text what = firstLine.empty() ? Text("label") : firstLine;
  return what + " (" + std::to_string(labels) + (labels == 1 ? " copy)" : " copies)");
}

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
