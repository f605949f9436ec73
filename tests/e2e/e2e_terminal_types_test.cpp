// The line editor under several terminal types: what each terminal's description offers
// (single steps, insert and delete character, insert mode, its own wrap at the row end, or
// none of them) is used to draw the edits, and the screen shows the same cells under each.

#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

struct TerminalType {
  const char* name;
  const char* term;
};

constexpr int kAnswerColumn = 8;  // after "LINE 1:"

class TerminalTypeTest : public TagwellTest, public testing::WithParamInterface<TerminalType> {
 protected:
  void SetUp() override { seed(); }

  // The main screen with the first field's question and `text` typed into it, wrapping at
  // the end of row 5 into row 6.
  static ExpectedScreen withLine(const std::string& text);
};

ExpectedScreen TerminalTypeTest::withLine(const std::string& text) {
  ExpectedScreen screen = mainScreen({kSeedEntry});
  screen.put(5, 1, "LINE 1:");
  const std::size_t firstRow = 80 - (kAnswerColumn - 1);
  screen.put(5, kAnswerColumn, text.substr(0, firstRow));
  if (text.size() > firstRow) screen.put(6, 1, text.substr(firstRow));
  return screen;
}

// Where the cursor stands `index` characters into the answer.
Position cursorAt(int index) {
  const int cell = (kAnswerColumn - 1) + index;
  return Position{5 + cell / 80, 1 + cell % 80};
}

TEST_P(TerminalTypeTest, EditsOfAWrappedLineShowTheSameCells) {
  StartOptions options;
  options.extraEnvironment = {std::string("TERM=") + GetParam().term};
  PtySession& s = start(options);
  ASSERT_TRUE(answer(kMenuPrompt, "N"));
  ASSERT_TRUE(waitForScreen(s, withLine(""), cursorAt(0)));

  s.step("twenty characters, then ten steps left");
  std::string text = "abcdefghijklmnopqrst";
  for (char c : text) s.send(std::string(1, c));
  for (int i = 0; i < 10; ++i) s.send("\x1b[D");
  ASSERT_TRUE(waitForScreen(s, withLine(text), cursorAt(10)));

  s.step("backspace with ten characters after the cursor");
  s.send("\x08");
  text.erase(9, 1);
  ASSERT_TRUE(waitForScreen(s, withLine(text), cursorAt(9)));

  s.step("a character inserted with ten after it");
  s.send("\x12X");  // Ctrl-R: insert mode
  text.insert(9, "X");
  ASSERT_TRUE(waitForScreen(s, withLine(text), cursorAt(10)));

  s.step("typing on past column 80 into the next row");
  s.send("\x0e");  // Ctrl-N: to the end of the line, insert mode off
  std::string more;
  for (int i = 0; i < 70; ++i) more += static_cast<char>('A' + i % 26);
  for (char c : more) s.send(std::string(1, c));
  text += more;
  ASSERT_TRUE(waitForScreen(s, withLine(text), cursorAt(static_cast<int>(text.size()))));

  s.step("an insertion on row 5 pushes a character into row 6, a deletion pulls it back");
  for (int i = 0; i < 30; ++i) s.send("\x1b[D");
  const int at = static_cast<int>(text.size()) - 30;
  s.send("\x12#");
  text.insert(static_cast<std::size_t>(at), "#");
  ASSERT_TRUE(waitForScreen(s, withLine(text), cursorAt(at + 1)));
  s.send("\x08");
  text.erase(static_cast<std::size_t>(at), 1);
  ASSERT_TRUE(waitForScreen(s, withLine(text), cursorAt(at)));

}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypeTest,
                         testing::Values(TerminalType{"xterm", "xterm-256color"}, TerminalType{"screen", "screen"},
                                         TerminalType{"linux", "linux"}, TerminalType{"vt100", "vt100"}),
                         caseName<TerminalType>);

}  // namespace
}  // namespace e2e
