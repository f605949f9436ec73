// The main screen, the main menu, typing a label and the edit loop, run as a whole program.

#include "tests/unit/label/program/label_fixture.h"

#include "label/label_fields.h"

namespace label_testing {
namespace {

using console::Key;
using console::NamedKey;

TEST_F(LabelProgramTest, MainScreenWithoutLabelFilesShowsError53ThenAsks) {
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed(1), "TAGWELL  (Make sure CAPS are on)                                DATE:03-05-1987");
  EXPECT_EQ(trimmed(2), "Commas and semi-colons are now accepted on input.");
  EXPECT_EQ(trimmed(3), "Select P to select type of print on labels.");
  EXPECT_EQ(trimmed(12), "LABEL FILES ON DISK:");
  EXPECT_EQ(trimmed(13), "");
  EXPECT_EQ(trimmed(10), kMainMenuPrompt);
  EXPECT_EQ(screen_.cursorRow(), 10);
  EXPECT_EQ(screen_.cursorColumn(), 53);
  EXPECT_TRUE(screen_.cursorVisible());
  // The recovery showed its message for the pause, with the bell, then blanked it.
  EXPECT_TRUE(display_.everShowed(23, "ERROR # 53 FILE NOT FOUND"));
  EXPECT_EQ(trimmed(23), "");
  EXPECT_GE(clock_.slept(), std::chrono::seconds(2));
  ASSERT_EQ(speaker_.tones.size(), 1u);
  EXPECT_EQ(speaker_.tones[0].hertz, 800);
  EXPECT_EQ(port_->initialised, 1);
}

TEST_F(LabelProgramTest, MainScreenListsLabelFilesSixToARow) {
  for (const char* name : {"A.TGW", "B.TGW", "C.TGW", "D.TGW", "E.TGW", "F.TGW", "G.TGW", "notes.txt"}) {
    writeFile(name, "\x1a");
  }
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  // The directory's own order is kept; count the entries rather than their order.
  const std::string first = row(14);
  for (int column : {1, 14, 27, 40, 53, 66}) EXPECT_EQ(first.substr(static_cast<std::size_t>(column), 11), "       .TGW");
  EXPECT_EQ(row(15).substr(1, 11), "       .TGW");
  EXPECT_EQ(trimmed(15).size(), 12u);
  EXPECT_EQ(trimmed(16), "");
  EXPECT_FALSE(display_.everShowed(23, "ERROR"));
  EXPECT_EQ(first.find("notes"), std::string::npos);
}

TEST_F(LabelProgramTest, MainMenuRefusesAnythingButTheFourCapitals) {
  for (const char* refused : {"x", "o", "n", "p", "e", "OK"}) {
    SCOPED_TRACE(refused);
    answer({refused});
  }
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed(10), kMainMenuPrompt);
  EXPECT_EQ(trimmed(11), "");
  EXPECT_EQ(screen_.cursorColumn(), 53);
}

TEST_F(LabelProgramTest, MainMenuAnswerWithACommaIsRefusedBelowThePrompt) {
  answer({"O,N"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed(10), kMainMenuPrompt + "O,N");
  EXPECT_EQ(trimmed(11), "?Redo from start");
  EXPECT_EQ(trimmed(12), kMainMenuPrompt);
  EXPECT_EQ(screen_.cursorRow(), 12);
}

TEST_F(LabelProgramTest, AnswerWithBlanksCountsAsTheLetter) {
  answer({"  E  "});
  EXPECT_EQ(run(), Ending::Ended);
}

TEST_F(LabelProgramTest, ExitClearsTheScreenAndLeavesTheCursorOnRowTwo) {
  writeFile("KEEP.TGW", "\x1a");
  answer({"E"});
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(status_, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(trimmed(r), "") << "row " << r;
  EXPECT_EQ(screen_.cursorRow(), 2);
  EXPECT_EQ(screen_.cursorColumn(), 1);
  EXPECT_TRUE(screen_.cursorVisible());
}

TEST_F(LabelProgramTest, NewLabelTypesTheFiveFieldsAtTheirPlacesAndShowsThem) {
  answer({"N", "Smith, John; Jr.", "12 Main St", "", "Springfield", "555-1234"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(stateAfter_.current.line1, "Smith, John; Jr.");
  EXPECT_EQ(stateAfter_.current.line3, "");
  EXPECT_EQ(stateAfter_.current.phone, "555-1234");
  EXPECT_EQ(trimmed(5), "LINE 1:Smith, John; Jr.                5. PHONE #:555-1234");
  EXPECT_EQ(trimmed(6), "LINE 2:12 Main St");
  EXPECT_EQ(trimmed(7), "LINE 3:");
  EXPECT_EQ(trimmed(8), "LINE 4:Springfield                        FILE NAME:");
  EXPECT_EQ(trimmed(10), "EDIT Y/N?:");
  EXPECT_EQ(screen_.cursorColumn(), 11);
}

TEST_F(LabelProgramTest, LongFirstLineIsOverwrittenOnScreenByThePhoneOnly) {
  const std::string longLine(40, 'x');
  answer({"N", longLine, "", "", "", "1"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(stateAfter_.current.line1, longLine);
  EXPECT_EQ(trimmed(5), "LINE 1:" + std::string(32, 'x') + "5. PHONE #:1");
}

TEST_F(LabelProgramTest, EditLoopRetypesTheChosenFieldAndRoundsHalvesUp) {
  struct Case {
    const char* number;
    int field;
  };
  for (const Case c : {Case{"1.5", 2}, Case{"2.4", 2}, Case{"4.5", 5}, Case{"4.6", 5}, Case{"1", 1}}) {
    SCOPED_TRACE(c.number);
    keys_ = testing_support::ScriptedKeys{};
    answer({"N", "a", "b", "c", "d", "e", "Y", c.number, "NEW"});
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    label::LabelRecord record = stateAfter_.current;
    EXPECT_EQ(label::field(record, c.field), "NEW");
    EXPECT_EQ(trimmed(10), "EDIT Y/N?:");
  }
}

TEST_F(LabelProgramTest, FieldNumberOutOfRangeIsAskedAgainOnTheSameRow) {
  answer({"N", "a", "b", "c", "d", "e", "y", "Y", "0", "6", "-1"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  // "y" is not accepted; the field-number prompt is written over the edit question.
  EXPECT_EQ(trimmed(10), "LINE # TO EDIT?:-1");
  EXPECT_EQ(screen_.cursorRow(), 10);
  EXPECT_EQ(screen_.cursorColumn(), 17);
}

TEST_F(LabelProgramTest, FieldNumberWithLettersIsRefusedBelow) {
  answer({"N", "a", "b", "c", "d", "e", "Y", "2x"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed(11), "?Redo from start");
  EXPECT_EQ(trimmed(12).substr(0, 16), "LINE # TO EDIT?:");
}

TEST_F(LabelProgramTest, RetypedShorterFieldLeavesTheOldEndVisible) {
  answer({"N", "LONGER TEXT", "b", "c", "d", "e", "Y", "1", "SHORT"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(stateAfter_.current.line1, "SHORT");
  EXPECT_EQ(row(5).substr(0, 18), "LINE 1:SHORTR TEXT");
}

TEST_F(LabelProgramTest, CtrlCAtAQuestionEndsWithBreak) {
  type({"N", Key::character(13), "abc", Key::character(3)});
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(trimmed(6), "*Break*");
  EXPECT_EQ(screen_.cursorRow(), 7);
}

}  // namespace
}  // namespace label_testing
