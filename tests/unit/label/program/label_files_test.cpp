// Saving, opening and deleting label files, run as a whole program over a real directory.

#include "tests/unit/label/program/label_fixture.h"

namespace label_testing {
namespace {

class LabelFilesTest : public LabelProgramTest {
 protected:
  // A new label, declined for editing and printing, then the save question.
  void typeLabelThenSave(std::initializer_list<std::string> fields) {
    answer({"N"});
    for (const auto& f : fields) answer({f});
    answer({"N", "N"});
  }
};

TEST_F(LabelFilesTest, SavedLabelIsOneBlockOfFiveLinesAndIsListed) {
  typeLabelThenSave({"Smith, John", "1 Elm", "Town", "State", "555"});
  answer({"Y", "mine"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  std::string expected = "Smith, John\r\n1 Elm\r\nTown\r\nState\r\n555\r\n\x1a";
  expected.resize(128, '\0');
  EXPECT_EQ(readFile("mine.TGW"), expected);
  // Back on a new main screen that lists it, with the file name emptied.
  EXPECT_EQ(trimmed(14), "mine    .TGW");
  EXPECT_EQ(trimmed(10), kMainMenuPrompt);
  EXPECT_EQ(stateAfter_.fileName, "");
}

TEST_F(LabelFilesTest, NameIsTypedInTheBoxAfterThePrompt) {
  typeLabelThenSave({"a", "b", "c", "d", "e"});
  keys_.add({"Y", console::Key::character(13), "box"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(row(10).substr(0, 31), "      ENTER FILE NAME(box     )");
  EXPECT_EQ(screen_.cursorColumn(), 26);
}

TEST_F(LabelFilesTest, OpenedLabelIsShownForEditing) {
  writeFile("FIVE.TGW", "l1\r\nl2\r\nl3\r\nl4\r\nphone\r\nextra\r\n\x1a");
  writeFile("FOUR.TGW", "a, b\r\n\"q\"\r\nc\r\nd\r\n\x1a");
  answer({"O", "FIVE"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(stateAfter_.current.line1, "l1");
  EXPECT_EQ(stateAfter_.current.phone, "phone");
  EXPECT_EQ(trimmed(8), "LINE 4:l4" + std::string(33, ' ') + "FILE NAME:FIVE");
  EXPECT_EQ(trimmed(10), "EDIT Y/N?:");

  keys_ = testing_support::ScriptedKeys{};
  answer({"O", "FOUR"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(stateAfter_.current.line1, "a, b");
  EXPECT_EQ(stateAfter_.current.line2, "\"q\"");
  EXPECT_EQ(stateAfter_.current.phone, "");
}

TEST_F(LabelFilesTest, SaveOverAnExistingNameReplacesIt) {
  writeFile("SAME.TGW", "old\r\n\x1a");
  typeLabelThenSave({"new", "", "", "", ""});
  answer({"Y", "SAME"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(readFile("SAME.TGW").substr(0, 14), "new\r\n\r\n\r\n\r\n\r\n\x1a");
}

// A field typed to the editor's full length is saved as its 255 bytes and a line end; opened
// again, every field comes back in its own place, whichever field was the full one.
TEST_F(LabelFilesTest, AFieldOfTheFullLengthComesBackInPlaceWithTheOthers) {
  const std::string full(255, 'W');
  for (int which = 0; which < 5; ++which) {
    SCOPED_TRACE("full field " + std::to_string(which + 1));
    std::vector<std::string> fields = {"first", "second", "third", "fourth", "555-1234"};
    // Typed longer than the editor takes: the keys past the 255th only sound the warning.
    fields[static_cast<std::size_t>(which)] = full + "XYZ";
    keys_ = testing_support::ScriptedKeys{};
    answer({"N"});
    for (const auto& f : fields) answer({f});
    answer({"N", "N", "Y", "FULL"});
    answer({"O", "FULL"});
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    fields[static_cast<std::size_t>(which)] = full;
    EXPECT_EQ(stateAfter_.current.line1, fields[0]);
    EXPECT_EQ(stateAfter_.current.line2, fields[1]);
    EXPECT_EQ(stateAfter_.current.line3, fields[2]);
    EXPECT_EQ(stateAfter_.current.line4, fields[3]);
    EXPECT_EQ(stateAfter_.current.phone, fields[4]);
    EXPECT_EQ(row(10).substr(0, 10), "EDIT Y/N?:");
  }
}

TEST_F(LabelFilesTest, FailuresGoThroughTheRecoveryWithTheirNumbers) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    const char* message;
  };
  writeFile("SHORT.TGW", "only\r\ntwo\r\n\x1a");
  const Case cases[] = {
      {"missing file", {"O", "NOSUCH"}, "ERROR # 53 "},
      {"empty name", {"O", ""}, "ERROR # 52 "},
      {"nine-letter name", {"O", "ABCDEFGHI"}, "ERROR # 52 "},
      {"short file", {"O", "SHORT"}, "ERROR # 62 "},
      {"name with a directory", {"O", "a/b"}, "ERROR # 53 "},
      {"name starting with a dot", {"O", "../x"}, "ERROR # 52 "},
      {"delete a new label's file", {"N", "a", "b", "c", "d", "e", "N", "N", "N", "Y"}, "ERROR # 64 "},
      {"save under ten letters", {"N", "a", "b", "c", "d", "e", "N", "N", "Y", "ABCDEFGHIJ"}, "ERROR # 52 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys_ = testing_support::ScriptedKeys{};
    display_.pictures.clear();
    for (const auto& a : c.answers) answer({a});
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(display_.everShowed(23, std::string(c.message) + "FILE NOT FOUND"));
    EXPECT_EQ(trimmed(10), kMainMenuPrompt);
  }
}

TEST_F(LabelFilesTest, ShortFileKeepsTheFieldsReadAndLeavesNoFileOpen) {
  writeFile("SHORT.TGW", "only\r\ntwo\r\n\x1a");
  writeFile("GOOD.TGW", "g1\r\ng2\r\ng3\r\ng4\r\n\x1a");
  answer({"N", "a", "b", "c", "d", "e", "N", "N", "N", "N"});  // a label, not saved
  answer({"O", "SHORT"});
  // After the error the same file number can be used again.
  answer({"O", "GOOD"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(display_.everShowed(23, "ERROR # 62 FILE NOT FOUND"));
  EXPECT_FALSE(display_.everShowed(23, "ERROR # 55"));
  EXPECT_EQ(stateAfter_.current.line1, "g1");
  EXPECT_EQ(stateAfter_.fileName, "GOOD");
}

TEST_F(LabelFilesTest, PartialReadKeepsTheFieldsAlreadyRead) {
  writeFile("SHORT.TGW", "only\r\ntwo\r\n\x1a");
  answer({"N", "a", "b", "c", "d", "e", "N", "N", "N", "N"});
  answer({"O", "SHORT"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(stateAfter_.current.line1, "only");
  EXPECT_EQ(stateAfter_.current.line2, "two");
  EXPECT_EQ(stateAfter_.current.line3, "c");
  EXPECT_EQ(stateAfter_.current.phone, "");
  EXPECT_EQ(stateAfter_.fileName, "SHORT");
}

TEST_F(LabelFilesTest, DecliningToSaveAnOpenedFileCanDeleteIt) {
  writeFile("GONE.TGW", "1\r\n2\r\n3\r\n4\r\n\x1a");
  writeFile("STAYS.TGW", "1\r\n2\r\n3\r\n4\r\n\x1a");
  answer({"O", "GONE", "N", "N", "N", "Y"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(display_.everShowed(10, "DELETING FILE:GONE"));
  EXPECT_FALSE(std::filesystem::exists(path("GONE.TGW")));
  EXPECT_TRUE(std::filesystem::exists(path("STAYS.TGW")));
  EXPECT_EQ(trimmed(14), "STAYS   .TGW");
}

TEST_F(LabelFilesTest, DecliningTheDeleteKeepsTheFile) {
  writeFile("KEPT.TGW", "1\r\n2\r\n3\r\n4\r\n\x1a");
  answer({"O", "KEPT", "N", "N", "N", "y", "N"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(std::filesystem::exists(path("KEPT.TGW")));
  EXPECT_EQ(trimmed(14), "KEPT    .TGW");
}

TEST_F(LabelFilesTest, LowerCaseNameKeepsItsCase) {
  typeLabelThenSave({"a", "b", "c", "d", "e"});
  answer({"Y", "lower"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(std::filesystem::exists(path("lower.TGW")));
}

}  // namespace
}  // namespace label_testing
