// The progress line of a long run: shown at once, then at most every tenth of a second,
// written over in place, cleared before any message, and never shown when not asked for.

#include "bulk/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;

struct Terminal {
  std::ostringstream err;
  std::chrono::steady_clock::time_point now{};
  int asked = 0;
  bulk::ProgressLine line;

  explicit Terminal(bool shown) : line(err, shown, [this] { return now; }) {}
  void update(const std::string& text) {
    line.update([&] {
      ++asked;
      return text;
    });
  }
};

TEST(ProgressLine, ShowsAtOnceThenAtMostEveryTenthOfASecond) {
  Terminal run(true);
  run.update("row 1");
  run.now += 50ms;
  run.update("row 2");  // too soon
  run.now += 50ms;
  run.update("row 300");
  run.now += 100ms;
  run.update("row 4");  // shorter: blanks over the rest, and the cursor back after the text
  EXPECT_EQ(run.asked, 3);
  EXPECT_EQ(run.err.str(), "\rrow 1\rrow 300\rrow 4  \b\b");
}

TEST(ProgressLine, MessagesClearTheLineAndItComesBackAtTheNextUpdate) {
  Terminal run(true);
  run.update("label 1 of 9");
  run.line.messages() << "tagwell print: LPT1: error 27 Out of paper\n";
  run.update("label 2 of 9");  // at once: the line had been cleared
  run.line.clear();
  run.line.clear();  // nothing more to clear
  EXPECT_EQ(run.err.str(), "\rlabel 1 of 9\r            \rtagwell print: LPT1: error 27 Out of paper\n"
                           "\rlabel 2 of 9\r            \r");
}

TEST(ProgressLine, NothingWhenNotShownButMessagesStillPass) {
  Terminal run(false);
  run.update("row 1");
  run.line.messages() << "row 2 refused\n";
  run.line.clear();
  EXPECT_EQ(run.asked, 0);
  EXPECT_EQ(run.err.str(), "row 2 refused\n");
}

}  // namespace
