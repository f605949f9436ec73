#include "label/program/label_program.h"

#include <optional>

#include "label/label_names.h"
#include "label/program/error_recovery.h"
#include "label/program/label_entry.h"
#include "label/program/label_files.h"
#include "label/program/label_printing.h"
#include "label/program/printer_code_menu.h"

namespace label {

namespace {

constexpr const char* kTitle = "TAGWELL  (Make sure CAPS are on)";
constexpr const char* kMainMenuPrompt = "(O)ld File, (N)ew File, (P)rinter Codes, or (E)xit :";
constexpr int kPromptRowBlank = 54;

Place step(Program& program, Place place) {
  switch (place) {
    case Place::MainScreen:
      return drawMainScreen(program);
    case Place::MainMenu:
      return mainMenu(program);
    case Place::NewLabel:
      return newLabel(program);
    case Place::EditQuestion:
      return editQuestion(program);
    case Place::PrintQuestion:
      return printQuestion(program);
    case Place::SaveQuestion:
      return saveQuestion(program);
    case Place::OpenLabelFile:
      return openLabelFile(program);
    case Place::PrinterCodeMenu:
      return printerCodeMenu(program);
  }
  return Place::MainMenu;
}

}  // namespace

void run(Program& program) {
  Place place = Place::MainScreen;
  std::optional<console::RunError> raised;
  for (;;) {
    try {
      if (raised) {
        // Taken here, outside the catch, so that an error raised by the handler itself
        // comes back round and reaches the trap's report.
        const console::RunError error = *raised;
        raised.reset();
        program.console.trap.take(error);
      }
      for (;;) place = step(program, place);
    } catch (const console::RunError& error) {
      raised = error;
    } catch (const console::Resume<Place>& resume) {
      place = resume.place;
    }
  }
}

void clearPromptRow(Program& program) {
  auto& screen = program.console.screen;
  program.at(Line::PromptRowBlank);
  screen.moveCursor(kPromptRow, 1);
  screen.printText(Text(kPromptRowBlank, ' '));
  screen.endLine();
}

bool askYesOrNo(Program& program, Line line, const char* prompt) {
  Text& answer = program.state.answer;
  do {
    clearPromptRow(program);
    program.at(line);
    program.console.screen.moveCursor(kPromptRow, 1);
    answer = program.console.keyboard.inputText(prompt);
  } while (answer != "Y" && answer != "N");
  return answer == "Y";
}

Place drawMainScreen(Program& program) {
  auto& screen = program.console.screen;
  program.at(Line::MainScreenClear);
  screen.clear();
  screen.hideKeyLine();
  screen.clear();
  program.at(Line::MainScreenTitle);
  screen.printText(kTitle);
  screen.endLine();
  program.at(Line::MainScreenDate);
  screen.moveCursor(1, 65);
  screen.printText("DATE:");
  screen.printText(screen.dateText());
  screen.endLine();
  program.at(Line::MainScreenHints);
  screen.moveCursor(2, 1);
  screen.printText("Commas and semi-colons are now accepted on input.");
  screen.endLine();
  screen.moveCursor(3, 1);
  screen.printText("Select P to select type of print on labels.");
  screen.endLine();
  program.at(Line::MainScreenHandler);
  program.console.trap.installHandler([&program] { errorRecovery(program); });
  program.state.fileName.clear();
  program.at(Line::MainScreenListHeading);
  screen.moveCursor(12, 1);
  screen.printText("LABEL FILES ON DISK:");
  screen.endLine();
  screen.printText("");
  screen.endLine();
  program.at(Line::MainScreenList);
  program.console.directory.list(kLabelFilePattern);
  return Place::MainMenu;
}

Place mainMenu(Program& program) {
  auto& screen = program.console.screen;
  LabelState& state = program.state;
  do {
    clearPromptRow(program);
    program.at(Line::MainMenuQuestion);
    screen.moveCursor(kPromptRow, 1);
    state.answer = program.console.keyboard.inputText(kMainMenuPrompt);
  } while (state.answer != "O" && state.answer != "N" && state.answer != "P" && state.answer != "E");
  clearPromptRow(program);
  if (state.answer == "N") return Place::NewLabel;
  if (state.answer == "P") return Place::PrinterCodeMenu;
  if (state.answer == "E") {
    program.at(Line::MainMenuExit);
    program.console.files.closeAll();
    screen.clear();
    program.console.trap.endProgram();
  }
  return Place::OpenLabelFile;
}

}  // namespace label
