#pragma once
// The label program: its state for the whole run, the main screen and the main menu, and the
// flow that goes from question to question. Every place of the flow is a function that
// returns the place to go to next; a raised error ends in the error recovery, which resumes
// at the main menu.

#include "console/clock.h"
#include "console/directory.h"
#include "console/error_trap.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/text_file.h"
#include "label/label_record.h"
#include "label/program/line_numbers.h"

namespace label {

using console::Text;

// The console and device layer, as the label program reaches it.
struct Console {
  console::Screen& screen;
  console::Keyboard& keyboard;
  console::Printer& printer;
  console::TextFile& files;
  console::Directory& directory;
  console::ErrorTrap& trap;
  console::Clock& clock;
};

// The program's variables; they live for the whole run.
struct LabelState {
  LabelRecord current;
  Text fileName;
  Text answer;
  float fieldNumber = 0;
  float copies = 0;
  float copy = 0;
  float limit = 0;
  float choice = 0;
};

// The row every question of the main flow is asked on, and its messages shown.
inline constexpr int kPromptRow = 10;

enum class Place {
  MainScreen,
  MainMenu,
  NewLabel,
  EditQuestion,
  PrintQuestion,
  SaveQuestion,
  OpenLabelFile,
  PrinterCodeMenu,
};

struct Program {
  Console console;
  LabelState state;

  // Names the step about to run, for the line of an error it raises.
  void at(Line line) { console.trap.setLine(static_cast<std::uint16_t>(line)); }
};

// Runs the label program from the main screen until it ends (console::ProgramEnded).
[[noreturn]] void run(Program& program);

Place drawMainScreen(Program& program);
Place mainMenu(Program& program);
void clearPromptRow(Program& program);

// A yes/no question on the prompt row, asked again (the row blanked first) until the answer
// is exactly "Y" or "N". Returns whether it was "Y".
bool askYesOrNo(Program& program, Line line, const char* prompt);

}  // namespace label
