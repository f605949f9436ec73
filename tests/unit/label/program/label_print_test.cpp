// Printing labels and the printer-code menu, run as a whole program.

#include "tests/unit/label/program/label_fixture.h"

namespace label_testing {
namespace {

using console::Key;

constexpr const char* kOneLabel = "one\r\ntwo\r\nthree\r\nfour\r\n\r\n\r\n";

class PrintingTest : public LabelProgramTest {
 protected:
  void typeLabelAndPrint(const std::string& copies) {
    answer({"N", "one", "two", "three", "four", "PHONE", "N", "Y", copies});
  }
};

TEST_F(PrintingTest, CopiesPrintSixLinesEachWithoutThePhone) {
  struct Case {
    const char* copies;
    int labels;
    const char* statusRow;
  };
  const Case cases[] = {
      {"1", 1, "PRINTING LABEL # 1 OF 1"},
      {"2", 2, "PRINTING LABEL # 2 OF 2"},
      {"2.5", 2, "PRINTING LABEL # 2 OF 2.5"},
      {"0", 0, ""},
      {"-3", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    keys_ = testing_support::ScriptedKeys{};
    port_->reset();
    port_->labelStarts.clear();
    typeLabelAndPrint(c.copies);
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    std::string expected;
    std::vector<std::size_t> starts;
    for (int i = 0; i < c.labels; ++i) {
      starts.push_back(expected.size());
      expected += kOneLabel;
    }
    EXPECT_EQ(port_->text(), expected) << "the marks leave the bytes as they are";
    EXPECT_EQ(port_->labelStarts, starts) << "each copy is marked where its first byte goes";
    // Back at the edit question, which blanked the prompt row; the status showed before it.
    EXPECT_EQ(trimmed(10), "EDIT Y/N?:");
    if (c.labels > 0) {
      EXPECT_TRUE(display_.everShowed(10, c.statusRow));
    }
  }
}

// A print spooler lists each run by what it prints: the label's first line and the labels
// the count prints, or the printer code; the name comes before the run's first byte.
TEST_F(PrintingTest, EachRunIsNamedForWhatItPrintsBeforeItsFirstByte) {
  struct Case {
    std::vector<std::string> answers;
    const char* title;
  };
  const Case cases[] = {
      {{"N", "Smith, John", "", "", "", "", "N", "Y", "1"}, "Smith, John (1 copy)"},
      {{"N", "one", "two", "", "", "", "N", "Y", "2.5"}, "one (2 copies)"},
      {{"N", "", "two", "", "", "", "N", "Y", "3"}, "label (3 copies)"},
      {{"N", "caf\x82", "", "", "", "", "N", "Y", "1E30"}, "caf\x82 (16777216 copies)"},
      {{"P", "3"}, "printer code 3: ELITE PRINT"},
      {{"P", "1"}, "printer code 1: ENHANCED PRINT(PICA & ALT ONLY)"},
      {{"P", "5"}, "printer code 5: REINITIALIZE PRINTER (POWER-ON DEFAULTS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    keys_ = testing_support::ScriptedKeys{};
    port_->reset();
    port_->titles.clear();
    // Enough printing to see the name, without the hours a count of 2 to the power 24 takes.
    port_->failAt(40, console::printer_status::kIoError);
    for (const auto& a : c.answers) answer({a});
    run();
    ASSERT_EQ(port_->titles.size(), 1u);
    EXPECT_EQ(port_->titles[0].text, c.title);
    EXPECT_EQ(port_->titles[0].bytesBefore, 0u);
    EXPECT_FALSE(port_->received.empty());
  }
}

TEST_F(PrintingTest, StatusRowIsWrittenOverTheLongerCopiesAnswer) {
  // A slow printer: the screen is looked at while the second label goes out.
  std::string rowWhilePrinting;
  port_->onByte = [&](std::uint8_t) {
    if (port_->received.size() == 30) rowWhilePrinting = screen_.rowText(10);
  };
  typeLabelAndPrint("2.000000000");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(rowWhilePrinting.substr(0, 28), "PRINTING LABEL # 2 OF 2 0000");
}

TEST_F(PrintingTest, PrinterFailureShowsItsNumberAndKeepsTheLabel) {
  struct Case {
    std::uint8_t status;
    const char* message;
  };
  for (const Case c : {Case{32 | 8, "ERROR # 27 FILE NOT FOUND"}, Case{8, "ERROR # 25 FILE NOT FOUND"},
                       Case{1, "ERROR # 24 FILE NOT FOUND"}}) {
    SCOPED_TRACE(c.message);
    keys_ = testing_support::ScriptedKeys{};
    port_->reset();
    port_->failAt(7, c.status);  // the last letter of "two"
    typeLabelAndPrint("3");
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_EQ(port_->text(), "one\r\ntw");
    EXPECT_TRUE(display_.everShowed(23, c.message));
    EXPECT_EQ(trimmed(10), kMainMenuPrompt);
    EXPECT_EQ(stateAfter_.current.line2, "two");
    EXPECT_EQ(stateAfter_.current.phone, "PHONE");
  }
}

TEST_F(PrintingTest, BreakWhilePrintingFinishesEveryCopyThenStopsAtTheNextQuestion) {
  port_->onByte = [&](std::uint8_t) {
    if (port_->received.empty()) trap_.breakKey();
  };
  typeLabelAndPrint("2");
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(port_->text(), std::string(kOneLabel) + kOneLabel);
  EXPECT_EQ(trimmed(10), "EDIT Y/N?:");
  EXPECT_EQ(trimmed(11), "*Break*");
}

TEST_F(PrintingTest, BreakBeforeTheRecoveryBellEndsTheProgramInsteadOfSounding) {
  port_->failAt(7, 1);
  port_->onByte = [&](std::uint8_t) { trap_.breakKey(); };
  typeLabelAndPrint("1");
  EXPECT_EQ(run(), Ending::Ended);
  // "*Break*" went on row 24, below the message; the final line end then scrolled.
  EXPECT_EQ(trimmed(22), "ERROR # 24");
  EXPECT_EQ(trimmed(23), "*Break*");
  // Only the main screen's error 53 rang the bell.
  EXPECT_EQ(speaker_.tones.size(), 1u);
}

class CodeMenuTest : public LabelProgramTest {
 protected:
  void openMenu() { answer({"P"}); }
};

TEST_F(CodeMenuTest, MenuScreenIsDrawnInItsOrder) {
  openMenu();
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed(1), "SELECT EPSON PRINTER CODES" + std::string(39, ' ') + "DATE:03-05-1987");
  EXPECT_EQ(trimmed(3), "Reinitialize (option 5) between selections");
  EXPECT_EQ(trimmed(6), "1.  ENHANCED PRINT(PICA & ALT ONLY)");
  EXPECT_EQ(trimmed(7), "2.  ALTERNATE CHARACTER SET (RX80)");
  EXPECT_EQ(trimmed(8), "3.  ELITE PRINT");
  EXPECT_EQ(trimmed(9), "4.  CONDENSED PRINT");
  EXPECT_EQ(trimmed(10), "5.  REINITIALIZE PRINTER (POWER-ON DEFAULTS)");
  EXPECT_EQ(trimmed(11), "6.  EXIT TO MAIN PROGRAM");
  EXPECT_EQ(trimmed(24), std::string(25, ' ') + "MAKE SURE PRINTER IS ON-LINE");
  EXPECT_EQ(trimmed(22), std::string(31, ' ') + "ENTER CHOICE #");
  EXPECT_EQ(screen_.cursorColumn(), 46);
}

TEST_F(CodeMenuTest, ChoicesSendTheirCodes) {
  struct Case {
    const char* choice;
    std::vector<std::uint8_t> bytes;
    int columnRise;  // only a letter or digit counts in the printer's column
  };
  const Case cases[] = {
      {"1", {27, 69, 7}, 1}, {"2", {27, 52, 7}, 1}, {"3", {27, 77, 7}, 1},
      {"4", {15, 7}, 0},     {"5", {27, 64, 7}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    keys_ = testing_support::ScriptedKeys{};
    port_->received.clear();
    const int columnBefore = printer_->printerColumn();
    openMenu();
    answer({c.choice});
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_EQ(port_->received, c.bytes);
    EXPECT_EQ(printer_->printerColumn(), columnBefore + c.columnRise);
    // Asked again with the row blanked from column 32.
    EXPECT_EQ(trimmed(22), std::string(31, ' ') + "ENTER CHOICE #");
  }
}

TEST_F(CodeMenuTest, ChoicesOutOfRangeRingTheBellAndSendNothing) {
  openMenu();
  answer({"0", "7", "-1", ""});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(port_->received.empty());
  int bells = 0;
  for (const auto& tone : speaker_.tones) bells += tone.hertz == 800;
  EXPECT_EQ(bells, 1 + 4);  // the main screen's error 53, then one per refused choice
}

TEST_F(CodeMenuTest, SixGoesBackToANewMainScreen) {
  openMenu();
  answer({"6"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed(12), "LABEL FILES ON DISK:");
  EXPECT_EQ(trimmed(10), kMainMenuPrompt);
  EXPECT_EQ(trimmed(6), "");
}

TEST_F(CodeMenuTest, ChoiceThatIsNotWholeEndsTheProgramWithoutClearing) {
  openMenu();
  answer({"2.5"});
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(trimmed(6), "1.  ENHANCED PRINT(PICA & ALT ONLY)");
  EXPECT_TRUE(port_->received.empty());
}

TEST_F(CodeMenuTest, CodeBeforeALabelMovesTheFirstLongLine) {
  openMenu();
  answer({"1", "6", "N", std::string(80, 'x'), "", "", "", "", "N", "Y", "1"});
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  const std::string sent = port_->text();
  // The code's letter counts one column, so the 80-byte line gets a line end before it.
  EXPECT_EQ(sent.substr(0, 5), "\x1b" "E\a\r\n");
  EXPECT_EQ(sent.substr(5, 84), std::string(80, 'x') + "\r\n\r\n");
}

}  // namespace
}  // namespace label_testing
