#pragma once
// The line number of each step of the label program that can raise an error. An error report
// names the line ("File not found in line 170"); the numbers are fixed so that a report
// always points at the same step.

#include <cstdint>

namespace label {

enum class Line : std::uint16_t {
  // The main screen
  MainScreenClear = 100,
  MainScreenTitle = 110,
  MainScreenDate = 120,
  MainScreenHints = 130,
  MainScreenHandler = 140,
  MainScreenListHeading = 150,
  MainScreenList = 160,
  // The main menu
  PromptRowBlank = 200,
  MainMenuQuestion = 210,
  MainMenuExit = 220,
  // Label entry, display and editing
  EnterField = 300,
  ShowLabel = 310,
  EditQuestion = 320,
  FieldNumberQuestion = 330,
  FieldNumberRounding = 340,
  // Printing
  PrintQuestion = 400,
  CopiesQuestion = 410,
  PrintingStatus = 420,
  PrintingLabel = 430,
  // Label files
  SaveQuestion = 500,
  FileNameBox = 510,
  FileNameQuestion = 520,
  SaveOpen = 530,
  SaveWrite = 540,
  SaveClose = 550,
  DeleteQuestion = 560,
  DeletingFile = 570,
  DeleteRemove = 580,
  OpenFileNameQuestion = 600,
  OpenOpen = 610,
  OpenRead = 620,
  OpenClose = 630,
  // The printer-code menu
  CodeMenuScreen = 700,
  CodeMenuBlank = 710,
  CodeMenuQuestion = 720,
  CodeMenuBell = 730,
  CodeMenuSend = 740,
  CodeMenuExit = 750,
  CodeMenuEnd = 760,
  // The error recovery
  RecoveryMessage = 900,
  RecoveryPause = 910,
  RecoveryBlank = 920,
  RecoveryResume = 930,
};

}  // namespace label
