#include "label/program/error_recovery.h"

#include <chrono>

#include "label/program/label_program.h"

namespace label {

namespace {

// Long enough to read the message; keys typed meanwhile wait for the next question.
constexpr auto kPause = std::chrono::seconds(2);
constexpr int kMessageBlank = 35;

}  // namespace

void errorRecovery(Program& program) {
  auto& screen = program.console.screen;
  auto& trap = program.console.trap;
  program.at(Line::RecoveryMessage);
  screen.moveCursor(23, 1);
  screen.printText("ERROR #");
  screen.printInteger(static_cast<std::int16_t>(trap.errorNumber()));
  screen.beep();
  screen.printText("FILE NOT FOUND");
  screen.endLine();
  program.at(Line::RecoveryPause);
  program.console.clock.pause(kPause);
  program.at(Line::RecoveryBlank);
  screen.moveCursor(23, 1);
  screen.printText(Text(kMessageBlank, ' '));
  screen.endLine();
  // A read or a save that the error cut short must not keep file 1 in use for the rest of
  // the run: close what was being read, and drop what was being written (the label on disk
  // stays as it was).
  program.at(Line::RecoveryResume);
  program.console.files.abandonAll();
  trap.resumeAt(Place::MainMenu);
}

}  // namespace label
