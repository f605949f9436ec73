#include "label/program/printer_code_menu.h"

#include "label/printer_codes.h"
#include "label/program/label_program.h"

namespace label {

namespace {

void drawCodeMenu(Program& program) {
  auto& screen = program.console.screen;
  program.at(Line::CodeMenuScreen);
  screen.clear();
  screen.printText("SELECT EPSON PRINTER CODES");
  screen.endLine();
  screen.moveCursor(1, 66);
  screen.printText("DATE:");
  screen.printText(screen.dateText());
  for (const MenuItem& item : kCodeMenuItems) {
    screen.moveCursor(item.row, item.column);
    screen.printText(item.text);
    if (item.lineEnd) screen.endLine();
  }
}

void sendCode(Program& program, int choice) {
  const std::vector<std::uint8_t>& code = kPrinterCodes[static_cast<std::size_t>(choice - 1)];
  program.console.printer.nameJobs(printerCodeJobTitle(choice));
  program.at(Line::CodeMenuSend);
  sendPrinterCode(program.console.printer, code);
}

}  // namespace

Text printerCodeJobTitle(int choice) {
  // The menu's own words, without the number and the spaces before them ("3.  ELITE PRINT").
  std::string item = kCodeMenuItems[static_cast<std::size_t>(choice - 1)].text;
  item.erase(0, item.find_first_not_of(" ", item.find('.') + 1));
  return "printer code " + std::to_string(choice) + ": " + item;
}

Place printerCodeMenu(Program& program) {
  auto& screen = program.console.screen;
  LabelState& state = program.state;
  drawCodeMenu(program);
  for (;;) {
    program.at(Line::CodeMenuBlank);
    screen.moveCursor(22, 32);
    screen.printText(Text(41, ' '));
    program.at(Line::CodeMenuQuestion);
    screen.moveCursor(22, 32);
    state.choice = program.console.keyboard.inputNumber("ENTER CHOICE #");
    if (state.choice < 1 || state.choice > 6) {
      program.at(Line::CodeMenuBell);
      screen.beep();
      continue;
    }
    bool sent = false;
    for (int k = 1; k <= static_cast<int>(kPrinterCodes.size()) && !sent; ++k) {
      if (state.choice == static_cast<float>(k)) {
        sendCode(program, k);
        sent = true;
      }
    }
    if (sent) continue;
    if (state.choice == 6.0f) {
      program.at(Line::CodeMenuExit);
      screen.clear();
      return Place::MainScreen;
    }
    // A choice from 1 to 6 that is not whole falls off the end of the program.
    program.at(Line::CodeMenuEnd);
    program.console.trap.runOffEnd(static_cast<std::uint16_t>(Line::CodeMenuEnd));
  }
}

}  // namespace label
