#pragma once
// The keyboard over a real screen and error trap, with scripted keys (which show the screen
// before each wait, as the program's do), a fake clock and a speaker that records its tones.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/error_trap.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/screen_before_waits.h"
#include "tests/support/fakes.h"

namespace keyboard_test {

using console::Key;
using console::NamedKey;
using console::ScreenPos;
using console::Text;
using testing_support::ScriptedKeys;

// The keys as the editor knows them by code.
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kDel = "\x7f";
inline const std::string kEsc = "\x1b";
inline const std::string kTab = "\t";
inline const std::string kCtrlEnd = "\x05";
inline const std::string kCtrlC = "\x03";

// A row as rowText shows it: the text, then blanks to column 80.
inline Text padded(Text text) {
  text.resize(console::Screen::kColumns, ' ');
  return text;
}

class KeyboardFixture : public ::testing::Test {
 protected:
  KeyboardFixture() {
    trap.startLayer();
    screen.setDisplay(&display);
  }

  void script(const std::vector<ScriptedKeys::Item>& items) {
    for (const auto& item : items) keys.add({item});
  }
  // Runs `look` while the editor waits for its next key (the wait is cut short once).
  void whileWaiting(std::function<void()> look) { keys.addInterruption(std::move(look)); }

  // Writes older text on a row and leaves the cursor at its start.
  void showOlderText(int row, int column, const Text& text) {
    screen.moveCursor(row, column);
    screen.printText(text);
    screen.moveCursor(row, column);
  }

  ScreenPos cursor() const { return ScreenPos{screen.cursorRow(), screen.cursorColumn()}; }
  std::size_t warnings() const { return speaker.tones.size() / 2; }

  testing_support::FakeClock clock;
  testing_support::RecordingSpeaker speaker{clock};
  testing_support::RecordingDisplay display;
  console::Screen screen{clock, speaker};
  console::ErrorTrap trap{screen};
  ScriptedKeys keys;
  console::KeysShowingScreen shownKeys{screen, keys};
  console::Keyboard keyboard{screen, shownKeys, trap};
};

}  // namespace keyboard_test
