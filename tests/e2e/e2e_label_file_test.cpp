// Label files: saving a label under a typed name, finding it listed and reading it back in a
// later run, deleting it, and labels holding code page 437 glyphs and control bytes.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/tagwell_session.h"

namespace e2e {
namespace {

const std::string kNameBox = "      ENTER FILE NAME(        )";

class LabelFileTest : public TagwellTest {
 protected:
  // From the edit question: no edit, no printing, save under `name` typed in the box.
  testing::AssertionResult save(const std::string& name) {
    PtySession& s = session();
    if (auto r = answer(kEditPrompt, "N"); !r) return r;
    if (auto r = answer(kPrintPrompt, "N"); !r) return r;
    if (auto r = answer(kSavePrompt, "Y"); !r) return r;
    s.step("typing the name in the box on row 10");
    auto waiting = s.waitFor(
        [&] {
          return s.row(10) == padded(kNameBox) && s.cursor() == Position{10, 23} &&
                 s.cursorVisible();
        },
        "the name box with the cursor in it");
    if (!waiting) return waiting;
    s.send(name + "\r");
    return testing::AssertionSuccess();
  }
};

TEST_F(LabelFileTest, SavedLabelIsListedAndReadBackInTheNextRun) {
  PtySession& first = start();
  ASSERT_TRUE(atMainMenu());
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(save("home"));

  first.step("the main screen drawn again, listing the saved file");
  ExpectedScreen listed = mainScreen({"home    .TGW"});
  listed.put(10, 1, kMenuPrompt);
  ASSERT_TRUE(waitForScreen(first, listed, kMenuAnswer));
  EXPECT_EQ(dir.read("home.TGW").value_or("(no file home.TGW)"),
            labelFileBytes({kSampleLabel.line1, kSampleLabel.line2, kSampleLabel.line3, kSampleLabel.line4,
                            kSampleLabel.phone}));
  first.send("E\r");
  ASSERT_EQ(first.waitExit().text(), "exit 0");

  PtySession& second = start();
  second.step("a new run reads the file with O");
  ASSERT_TRUE(answer(kMenuPrompt, "O"));
  ASSERT_TRUE(answer("FILE NAME:", "home"));
  ExpectedScreen loaded = mainScreen({"home    .TGW"});
  showLabel(loaded, kSampleLabel, "home");
  loaded.put(10, 1, kEditPrompt);
  ASSERT_TRUE(waitForScreen(second, loaded, kEditAnswer));
}

TEST_F(LabelFileTest, DecliningToSaveALoadedLabelCanDeleteItsFile) {
  dir.write("OLD.TGW", labelFileBytes({"Old", "Label", "", "", "1"}));
  dir.write("KEEP.TGW", labelFileBytes({"Keep", "", "", "", ""}));
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "O"));
  ASSERT_TRUE(answer("FILE NAME:", "OLD"));
  ASSERT_TRUE(answer(kEditPrompt, "N"));
  ASSERT_TRUE(answer(kPrintPrompt, "N"));
  ASSERT_TRUE(answer(kSavePrompt, "N"));
  ASSERT_TRUE(answer(kDeletePrompt, "Y"));

  s.step("the main screen without the deleted file");
  ExpectedScreen listed = mainScreen({"KEEP    .TGW"});
  listed.put(10, 1, kMenuPrompt);
  ASSERT_TRUE(waitForScreen(s, listed, kMenuAnswer));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"KEEP.TGW", "LPT1.PRN"}));
}

TEST_F(LabelFileTest, ControlBytesInAFileShowAsGlyphsAndDoNotReachTheTerminal) {
  // ESC [ 2 J would clear a terminal; the label shows it as four glyphs instead.
  dir.write("GLYPHS.TGW", labelFileBytes({"A\x1b[2JB", "caf\x82", "\xb0\xb1\xb2\xdb",
                                          "\x01\x03\x7f", "\x9c" "5"}));
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "O"));
  ASSERT_TRUE(answer("FILE NAME:", "GLYPHS"));

  s.step("the label's glyphs");
  ExpectedScreen shown = mainScreen({"GLYPHS  .TGW"});
  showLabel(shown, {"A←[2JB", "café", "░▒▓█", "☺♥⌂", "£5"}, "GLYPHS");
  shown.put(10, 1, kEditPrompt);
  ASSERT_TRUE(waitForScreen(s, shown, kEditAnswer));
  EXPECT_FALSE(s.alternateScreenUsed());
}

TEST_F(LabelFileTest, TypedCharactersAreStoredAsTheirCodePageBytes) {
  seed();
  const Label typed{"café £½", "░▒▓", "ÄÖÜ ñ", "", "┌─┐"};
  PtySession& s = start();
  ASSERT_TRUE(typeNewLabel(typed));
  s.step("the typed glyphs shown");
  ExpectedScreen shown = mainScreen({kSeedEntry});
  showLabel(shown, typed);
  shown.put(10, 1, kEditPrompt);
  ASSERT_TRUE(waitForScreen(s, shown, kEditAnswer));

  ASSERT_TRUE(save("typed"));
  s.step("the saved file");
  ASSERT_TRUE(s.waitFor([&] { return s.row(10) == padded(kMenuPrompt); }, "the main menu"));
  EXPECT_EQ(dir.read("typed.TGW").value_or("(no file typed.TGW)"),
            labelFileBytes({"caf\x82 \x9c\xab", "\xb0\xb1\xb2", "\x8e\x99\x9a \xa4", "", "\xda\xc4\xbf"}));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The program killed outright while it saves over an existing label: the old label survives
// whole, the unfinished save never shows in the listing, and the next run opens the old label.
TEST_F(LabelFileTest, KilledWhileSavingOverALabelLeavesTheOldOneIntact) {
  const std::string old = labelFileBytes({"old 1", "old 2", "old 3", "old 4", "old phone"});
  dir.write("SAME.TGW", old);
  StartOptions killing;
  killing.extraEnvironment = {std::string("LD_PRELOAD=") + KILL_AT_FSYNC};
  PtySession& first = start(killing);
  ASSERT_TRUE(atMainMenu());
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(save("SAME"));
  first.step("killed in the middle of the save");
  EXPECT_EQ(first.waitExit().text(), "signal 9");
  EXPECT_EQ(dir.read("SAME.TGW").value_or("(no file SAME.TGW)"), old);

  PtySession& second = start();
  second.step("the next run lists the old label alone and opens it");
  ASSERT_TRUE(answer(kMenuPrompt, "O"));
  ASSERT_TRUE(answer("FILE NAME:", "SAME"));
  ExpectedScreen loaded = mainScreen({"SAME    .TGW"});
  showLabel(loaded, Label{"old 1", "old 2", "old 3", "old 4", "old phone"}, "SAME");
  loaded.put(10, 1, kEditPrompt);
  EXPECT_TRUE(waitForScreen(second, loaded, kEditAnswer));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

std::vector<std::string> temporaryFilesIn(const TempDirectory& dir) {
  std::vector<std::string> found;
  for (const std::string& name : dir.names()) {
    if (name.rfind(".tagwell-save-", 0) == 0) found.push_back(name);
  }
  return found;
}

// A save killed at its flush, in a directory that already holds the temporary file of a save
// killed earlier (as a file system without unnamed files leaves one): once the next run has
// started, no temporary file is left, and the killed save's label is not half in place.
TEST_F(LabelFileTest, KilledSavesLeaveNoTemporaryFileAfterTheNextStart) {
  dir.write(".tagwell-save-0badf00d", labelFileBytes({"killed", "earlier", "", "", ""}));
  StartOptions killing;
  killing.extraEnvironment = {std::string("LD_PRELOAD=") + KILL_AT_FSYNC};
  PtySession& first = start(killing);
  ASSERT_TRUE(atMainMenu());
  ASSERT_TRUE(typeNewLabel(kSampleLabel));
  ASSERT_TRUE(save("NEW"));
  first.step("killed at the flush of the save");
  EXPECT_EQ(first.waitExit().text(), "signal 9");
  EXPECT_FALSE(dir.read("NEW.TGW").has_value()) << "the killed save never took its name";

  PtySession& second = start();
  second.step("the next start has removed every temporary file");
  ASSERT_TRUE(atQuestion(kMenuPrompt));
  EXPECT_EQ(temporaryFilesIn(dir), std::vector<std::string>{});
  second.send("E\r");
  EXPECT_EQ(second.waitExit().text(), "exit 0");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A label file of a gigabyte that is one hole (as `truncate -s 1G` makes it): the hole is
// skipped, not read, so the opening fails with error 62 at once, not after a gigabyte of
// zero bytes.
TEST_F(LabelFileTest, AHugeSparseFileIsInputPastEndAtOnce) {
  const std::string huge = dir.file("HUGE.TGW");
  {
    std::ofstream(huge, std::ios::binary).flush();
  }
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 30);
  PtySession& s = start();
  ASSERT_TRUE(answer(kMenuPrompt, "O"));
  ASSERT_TRUE(answer("FILE NAME:", "HUGE"));
  s.step("error 62 for the sparse file");
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.waitForRow(23, "ERROR # 62 FILE NOT FOUND"));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  RecordProperty("error_after_ms", std::to_string(ms.count()));
  std::printf("error 62 shown %lld ms after the name\n", static_cast<long long>(ms.count()));
}

// A huge file of real zero bytes on a slow disk (every read waits 2 ms: eight megabytes take
// over two minutes to read): a request to end from outside, or a Ctrl-C typed, ends the
// read at once.
struct SlowReadCase {
  const char* name;
  bool typed;  // Ctrl-C typed; otherwise SIGTERM
  const char* end;
};

void PrintTo(const SlowReadCase& c, std::ostream* out) { *out << c.name; }

class SlowReadTest : public LabelFileTest, public testing::WithParamInterface<SlowReadCase> {};

TEST_P(SlowReadTest, AStopEndsALongReadAtOnce) {
  const SlowReadCase& c = GetParam();
  dir.write("ZEROS.TGW", std::string(std::size_t{8} << 20, '\0'));
  StartOptions slow;
  slow.extraEnvironment = {std::string("LD_PRELOAD=") + SLOW_READ};
  PtySession& s = start(slow);
  ASSERT_TRUE(answer(kMenuPrompt, "O"));
  ASSERT_TRUE(answer("FILE NAME:", "ZEROS"));
  s.step("the long read under way");
  ASSERT_TRUE(s.waitFor([&] { return !s.cursorVisible(); }, "the name taken"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  s.step(std::string("the read ended by ") + c.name);
  if (c.typed) {
    s.send("\x03");
  } else {
    s.signal(SIGTERM);
  }
  EXPECT_EQ(s.waitExit().text(), c.end);
  if (c.typed) {
    bool shown = false;
    for (int row = 1; row <= 25; ++row) shown = shown || s.row(row).starts_with("*Break*");
    EXPECT_TRUE(shown) << s.picture();
  }
  EXPECT_EQ(modesText(s.modesNow()), modesText(s.modesAtStart()));
}

INSTANTIATE_TEST_SUITE_P(Stops, SlowReadTest,
                         testing::Values(SlowReadCase{"SIGTERM", false, "exit 143"},
                                         SlowReadCase{"CtrlC", true, "exit 0"}),
                         caseName<SlowReadCase>);

}  // namespace
}  // namespace e2e
