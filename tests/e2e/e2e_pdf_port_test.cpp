// The pdf: port end to end: the program prints labels and printer codes onto the emulated
// printer, and the PDF file it keeps is read back with poppler-utils.

#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"
#include "tests/support/poppler.h"

namespace e2e {
namespace {

// Starts the program with a pdf: printer setting and judges the file by its page count, page size,
// texts and fonts. The fixture answers the program's questions on the way there: printCopies
// begins at the edit question, choose waits for the printer-code question, and both hand back the
// first failure so that a test stops where the dialogue went astray. Each printing is followed by
// hasPages, since the file is complete only at the end of a job.
constexpr std::string_view kChoicePrompt = "ENTER CHOICE #";

class PdfPortTest : public TagwellTest {
 protected:
  std::string pdf() const { return dir.file("labels.pdf"); }

  // Waits until the file is a PDF of `pages` pages (it is replaced whole at each job end).
  testing::AssertionResult hasPages(int pages) {
    // An empty info counts as not yet, and the count must match exactly: a file with more pages
    // than asked for doesn't end the wait either.
    return session().waitFor(
        [&] {
          const auto info = poppler::info(pdf());
          return info && info->pages == pages;
        },
        "labels.pdf with " + std::to_string(pages) + " pages");
  }

  testing::AssertionResult printCopies(const char* copies) {
    if (auto r = answer(kEditPrompt, "N"); !r) return r;
    if (auto r = answer(kPrintPrompt, "Y"); !r) return r;
    return answer(kCopiesPrompt, copies);
  }

  // One choice of the printer-code menu, once its question waits.
  testing::AssertionResult choose(const char* choice) {
    PtySession& s = session();
    // The prompt text alone doesn't show that an answer is awaited, so the cursor must also stand
    // in the answer's column, 46.
    if (auto r = s.waitFor([&] { return s.row(22).find(kChoicePrompt) != std::string::npos && s.cursor() == Position{22, 46}; },
                           "the printer-code question");
        !r) {
      return r;
    }
    s.send(std::string(choice) + "\r");
    return testing::AssertionSuccess();
  }
};

TEST_F(PdfPortTest, LabelsAndCodesBecomePagesOfContinuousStockWithTheTextInPlace) {
  StartOptions options;
  options.printer = "pdf:" + pdf();
  PtySession& s = start(options);
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  s.step("two copies");
  ASSERT_TRUE(printCopies("2"));
  ASSERT_TRUE(atQuestion(kEditPrompt));
  ASSERT_TRUE(hasPages(2));
  const auto info = poppler::info(pdf());
  // At 72 points an inch, 3.5 x 72 = 252 and 1 x 72 = 72.
  EXPECT_EQ(info->pageSize, "252 x 72 pts") << "3.5 x 1 inch, a page a label";
  const std::vector<std::string> expected{kSampleLabel.line1, kSampleLabel.line2, kSampleLabel.line3,
                                          kSampleLabel.line4};
  for (const std::string& page : poppler::pageTexts(pdf())) EXPECT_EQ(poppler::linesOf(page), expected);

  s.step("emphasized print from the printer-code menu leaves the file alone");
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "N"));
  ASSERT_TRUE(answer(kSavePrompt, "N"));
  ASSERT_TRUE(answer(kDeletePrompt, "N"));
  struct stat before {};
  ASSERT_EQ(::stat(pdf().c_str(), &before), 0);
  ASSERT_TRUE(answer(kMenuPrompt, "P"));
  ASSERT_TRUE(choose("1"));
  ASSERT_TRUE(choose("6"));
  struct stat after {};
  ASSERT_EQ(::stat(pdf().c_str(), &after), 0);
  // The file is replaced whole, not written in place, so a new job would give it another inode
  // even if its pages were the same as before.
  EXPECT_EQ(after.st_ino, before.st_ino) << "a job of codes alone prints no glyph";

  s.step("the next label prints emphasized, after the pages before");
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(printCopies("1"));
  // Two pages from the first job and one from this: the file gathers the labels of the whole run.
  ASSERT_TRUE(hasPages(3));
  bool bold = false;
  // The earlier pages may bring fonts of their own, so one bold font in the list is enough, while
  // each font listed has to be embedded.
  for (const poppler::Font& font : poppler::fonts(pdf())) {
    EXPECT_TRUE(font.embedded) << font.name;
    bold = bold || font.name == "DejaVuSansMono-Bold";
  }
  EXPECT_TRUE(bold);
  const std::vector<std::string> pages = poppler::pageTexts(pdf());
  ASSERT_EQ(pages.size(), 3u);
  // The code's letter is its parameter, not a character: the label starts at the margin.
  EXPECT_EQ(poppler::linesOf(pages[2]), expected);
}

TEST_F(PdfPortTest, ABadStockSettingStopsTheProgramAtStartNamingTheVariable) {
  StartOptions options;
  options.printer = "pdf:" + pdf();
  options.extraEnvironment = {"TAGWELL_STOCK=avery-99999x"};
  options.err = Stream::file(dir.file("stderr.txt"));
  PtySession& s = start(options);
  const ProcessEnd end = s.waitExit();
  ASSERT_TRUE(end.waitStatus.has_value());
  EXPECT_TRUE(WIFEXITED(*end.waitStatus) && WEXITSTATUS(*end.waitStatus) == 1) << end.text();
  const std::string told = dir.read("stderr.txt").value_or("");
  EXPECT_NE(told.find("TAGWELL_STOCK: unknown stock \"avery-99999x\""), std::string::npos) << told;
  EXPECT_FALSE(dir.read("labels.pdf").has_value());
}

}  // namespace
}  // namespace e2e
