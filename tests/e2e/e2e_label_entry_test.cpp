// Typing a new label field by field at its place, the label shown after it, and the edit
// loop with the field-number question and its refusals.

#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

// Drives the interactive program through a pty and compares whole screens, cursor included, while
// a label is typed and edited. Each test starts from the seeded label file, so the listing under
// the label is known. The tests keep an expected screen and write onto it what the program should
// have written, in the same order; text that is not overwritten stays, and so leftovers of longer
// text are checked too. Every answer is sent only after the cursor has reached its question.
class LabelEntryTest : public TagwellTest {
 protected:
  void SetUp() override { seed(); }

  // The main screen under the label, with `prompt` on row 10.
  ExpectedScreen labelScreen(const Label& label, std::string_view prompt) {
    ExpectedScreen screen = mainScreen({kSeedEntry});
    showLabel(screen, label);
    screen.put(10, 1, prompt);
    return screen;
  }
};

TEST_F(LabelEntryTest, FieldsAreTypedAtTheirPlacesAndTheLabelIsShown) {
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "N"));

  // Each field is asked at its place; the answer "N" has been blanked from row 10.
  ExpectedScreen screen = mainScreen({kSeedEntry});
  struct Field {
    int row, column;
    std::string prompt, text;
  };
  const Field fields[] = {{5, 1, "LINE 1:", kSampleLabel.line1},     {6, 1, "LINE 2:", kSampleLabel.line2},
                          {7, 1, "LINE 3:", kSampleLabel.line3},     {8, 1, "LINE 4:", kSampleLabel.line4},
                          {5, 40, "5. PHONE #:", kSampleLabel.phone}};
  for (const Field& field : fields) {
    s.step("the question " + field.prompt);
    screen.put(field.row, field.column, field.prompt);
    const int answerColumn = field.column + static_cast<int>(field.prompt.size());
    ASSERT_TRUE(waitForScreen(s, screen, Position{field.row, answerColumn}));
    EXPECT_TRUE(s.cursorVisible());
    s.send(field.text + "\r");
    // The typed text stays on the expected screen, so each later question also checks that the
    // earlier answers are untouched.
    screen.put(field.row, answerColumn, field.text);
  }

  s.step("the label shown and the edit question");
  screen.put(8, 43, "FILE NAME:").put(10, 1, kEditPrompt);
  ASSERT_TRUE(waitForScreen(s, screen, kEditAnswer));
  EXPECT_TRUE(s.cursorVisible());
}

TEST_F(LabelEntryTest, EditLoopRetypesOneFieldInPlaceAndAsksAgain) {
  PtySession& s = start();
  ASSERT_TRUE(typeNewLabel(kSampleLabel));

  s.step("lower-case y is asked again");
  s.send("y\r");
  ASSERT_TRUE(waitForScreen(s, labelScreen(kSampleLabel, kEditPrompt), kEditAnswer));

  s.step("Y: the field number is asked over the edit question");
  s.send("Y\r");
  ASSERT_TRUE(waitForScreen(s, labelScreen(kSampleLabel, kFieldNumberPrompt), Position{10, 17}));
  EXPECT_TRUE(s.cursorVisible());

  s.step("2: LINE 2 asked again at its place");
  s.send("2\r");
  ExpectedScreen retype = labelScreen(kSampleLabel, std::string(kFieldNumberPrompt) + "2");
  ASSERT_TRUE(waitForScreen(s, retype, Position{6, 8}));

  s.step("a shorter line 2 leaves the end of the old one visible");
  s.send("Elm Rd\r");
  Label edited = kSampleLabel;
  edited.line2 = "Elm Rd";
  ExpectedScreen shown = labelScreen(edited, kEditPrompt);
  // Only the six characters of "Elm Rd" are written over the old text, so its last five, "n St.",
  // remain on the screen. They are not part of the label.
  shown.put(6, 1, "LINE 2:Elm Rdn St.");
  ASSERT_TRUE(waitForScreen(s, shown, kEditAnswer));
}

TEST_F(LabelEntryTest, FieldNumbersThatAreNotOneToFiveAreAskedAgain) {
  PtySession& s = start();
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(answer(kEditPrompt, "Y"));

  s.step("letters: ?Redo from start on row 11, the prompt again on row 12");
  ASSERT_TRUE(s.waitForCursor({10, 17}));
  s.send("abc\r");
  ExpectedScreen screen = labelScreen(kSampleLabel, std::string(kFieldNumberPrompt) + "abc");
  // The prompt is written over "LABEL FILES ON DISK:", whose end stays.
  screen.put(11, 1, kRedo).put(12, 1, kFieldNumberPrompt);
  ASSERT_TRUE(waitForScreen(s, screen, Position{12, 17}));
  // The prompt covers 16 of the heading's 20 characters, which leaves "ISK:" in columns 17 to 20.
  EXPECT_EQ(s.row(12), padded("LINE # TO EDIT?:ISK:"));

  s.step("7 is out of range: asked again on row 10, not blanked first");
  s.send("7\r");
  // The 7 lands on the "I" of that remainder. Row 10 still shows the "abc" typed before, and the
  // cursor stands on its first letter.
  screen.put(12, 17, "7");
  ASSERT_TRUE(waitForScreen(s, screen, Position{10, 17}));

  s.step("1E39 overflows: Overflow, ?Redo from start, the prompt on row 13");
  s.send("1E39\r");
  // The extra Overflow line pushes everything one row down, so the prompt that came on row 12 for
  // letters comes on row 13 here.
  screen.put(10, 17, "1E39").put(11, 1, "Overflow").put(12, 1, kRedo).put(13, 1,
                                                                           kFieldNumberPrompt);
  ASSERT_TRUE(waitForScreen(s, screen, Position{13, 17}));

  s.step("0 is out of range: asked again on row 10");
  s.send("0\r");
  screen.put(13, 17, "0");
  ASSERT_TRUE(waitForScreen(s, screen, Position{10, 17}));

  s.step("4.6 rounds to field 5, the phone");
  s.send("4.6\r");
  // The three characters cover only part of the "1E39" left on row 10, so the row reads 4.69 while
  // the answer sent is 4.6.
  screen.put(10, 17, "4.6");
  ASSERT_TRUE(waitForScreen(s, screen, Position{5, 51}));
}

TEST_F(LabelEntryTest, EditingKeysAsTheTerminalSendsThem) {
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "N"));
  ASSERT_TRUE(s.waitForCursor({5, 8}));
  struct Keys {
    const char* name;
    const char* bytes;
    const char* row5;
    int column;
  };
  // The steps build on each other. The text starts in column 8, so "Smth" ends with the cursor in
  // 12 and two Lefts put it on the "t" in 10, where the inserted "i" makes "Smith". Tab goes from
  // 11 to 16, eight columns from the start of the answer, and Esc empties the line and returns to
  // 8.
  const Keys steps[] = {
      {"typing", "Smth", "LINE 1:Smth", 12},
      {"Left twice", "\x1b[D\x1b[D", "LINE 1:Smth", 10},
      {"Insert, then a character", "\x1b[2~i", "LINE 1:Smith", 11},
      {"End", "\x1bOF", "LINE 1:Smith", 13},
      {"Backspace", "\x7f", "LINE 1:Smit", 12},
      {"Left, then Delete", "\x1b[D\x1b[3~", "LINE 1:Smi", 11},
      {"Tab from column 11", "\t", "LINE 1:Smi", 16},
      {"Esc alone", "\x1b", "LINE 1:", 8},
      {"typing again", "Ok", "LINE 1:Ok", 10},
  };
  for (const Keys& keys : steps) {
    s.step(keys.name);
    s.send(keys.bytes);
    // Row and cursor are both awaited, since Left, End and Tab change only the cursor. Waiting
    // before the next step also keeps the lone Esc apart from the "Ok" after it, which could
    // otherwise be read as one key sequence.
    ASSERT_TRUE(s.waitFor(
        [&] { return s.row(5) == padded(keys.row5) && s.cursor() == Position{5, keys.column}; },
        std::string("row 5 \"") + keys.row5 + "\" with the cursor in column " +
            std::to_string(keys.column)));
  }
  s.step("Enter takes the line and asks line 2");
  s.send("\r");
  ASSERT_TRUE(s.waitForCursor({6, 8}));
  EXPECT_EQ(s.row(5), padded("LINE 1:Ok"));
}

}  // namespace
}  // namespace e2e
