// The wrappers that show the screen before a wait: every operation that may wait finds the
// terminal showing what the grid held just before it, and what cannot wait shows nothing.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/screen.h"
#include "console/screen_before_waits.h"
#include "tests/support/fakes.h"
#include "tests/support/recording_port.h"

namespace {

using console::Disk;
using console::DiskResult;
using console::SaveMode;

// What the terminal showed on row 1 at each call that reached the wrapped side.
struct Witness {
  const testing_support::RecordingDisplay& display;
  std::vector<std::string> rowsSeen;
  // Before the first picture there are no rows, and an empty string is recorded instead of reading
  // past the end.
  void seen() { rowsSeen.push_back(display.lastRows.empty() ? std::string() : display.lastRows[0]); }
};

class WatchedDisk final : public Disk {
 public:
  explicit WatchedDisk(Witness& witness) : w_(witness) {}
  DiskResult<Handle> openForReading(int, const std::string&) override { return w_.seen(), DiskResult<Handle>{0, 3}; }
  DiskResult<std::size_t> readBlock(Handle, console::Block) override { return w_.seen(), DiskResult<std::size_t>{0, 128}; }
  void closeReading(Handle) override { w_.seen(); }
  DiskResult<Handle> createTemporary(int, const std::string&, SaveMode) override { return w_.seen(), DiskResult<Handle>{0, 4}; }
  int writeBlock(Handle, console::ConstBlock) override { return w_.seen(), 0; }
  int sync(Handle) override { return w_.seen(), 0; }
  int renameOver(Handle) override { return w_.seen(), 0; }
  void removeTemporary(Handle) override { w_.seen(); }
  DiskResult<console::FileKind> inspect(int, const std::string&) override {
    return w_.seen(), DiskResult<console::FileKind>{0, console::FileKind::Regular};
  }
  int remove(int, const std::string&) override { return w_.seen(), 0; }
  DiskResult<std::vector<console::DirEntry>> list(int) override {
    return w_.seen(), DiskResult<std::vector<console::DirEntry>>{0, {{"A.TGW", true}}};
  }

 private:
  Witness& w_;
};

class WatchedKeys final : public console::KeySource {
 public:
  explicit WatchedKeys(Witness& witness) : w_(witness) {}
  std::optional<console::Key> waitKey() override { return w_.seen(), console::Key::character('k'); }

 private:
  Witness& w_;
};

class ScreenBeforeWaitsTest : public ::testing::Test {
 protected:
  // The display is attached before the start so that a first picture exists: tests read
  // display.lastRows[0] straight away.
  ScreenBeforeWaitsTest() {
    screen.setDisplay(&display);
    screen.start();
  }
  // Writes row 1 after the last picture; the clock stands still, so no paced refresh shows it.
  const std::string& writeRowOne() {
    screen.moveCursor(1, 1);
    screen.printText(kWritten);
    return kWritten;
  }
  // Pads to the 80 columns of a full row. A start longer than 80 would make the unsigned
  // subtraction wrap round.
  static std::string row(const std::string& start) { return start + std::string(80 - start.size(), ' '); }

  const std::string kWritten = "WRITTEN BEFORE THE WAIT";
  // Declaration order matters: speaker and screen hold on to the clock, and the screen, declared
  // after the display, is destroyed before it.
  testing_support::FakeClock clock;
  testing_support::RecordingSpeaker speaker{clock};
  testing_support::RecordingDisplay display;
  console::Screen screen{clock, speaker};
  Witness witness{display, {}};
};

struct DiskCase {
  const char* name;
  std::function<void(Disk&)> call;
  bool shows = true;  // giving a file up shows nothing
};

class DiskShowsScreen : public ScreenBeforeWaitsTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskShowsScreen, BeforeTheOperationReachesTheDisk) {
  WatchedDisk host{witness};
  console::DiskShowingScreen disk{screen, host};
  const std::string before = display.lastRows[0];
  writeRowOne();
  // Without this guard the test would also pass if printing refreshed the terminal by itself and
  // the wrapper did nothing.
  ASSERT_NE(before, row(kWritten)) << "the stand-in must not show it by itself";
  GetParam().call(disk);
  // Comparing the whole list also checks that the operation reached the wrapped disk exactly once.
  EXPECT_EQ(witness.rowsSeen, std::vector<std::string>{GetParam().shows ? row(kWritten) : before});
}

// At namespace scope so that the lambdas below can use it without a capture; its contents do not
// matter.
std::array<std::uint8_t, console::kBlockSize> gBlock{};

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, DiskShowsScreen,
    ::testing::Values(DiskCase{"OpenForReading", [](Disk& d) { std::ignore = d.openForReading(0, "A"); }},
                      DiskCase{"ReadBlock", [](Disk& d) { std::ignore = d.readBlock(3, gBlock); }},
                      DiskCase{"CloseReading", [](Disk& d) { d.closeReading(3); }, false},
                      DiskCase{"CreateTemporary", [](Disk& d) { std::ignore = d.createTemporary(0, "A", SaveMode::Replace); }},
                      DiskCase{"WriteBlock", [](Disk& d) { std::ignore = d.writeBlock(4, gBlock); }},
                      DiskCase{"Sync", [](Disk& d) { std::ignore = d.sync(4); }},
                      DiskCase{"RenameOver", [](Disk& d) { std::ignore = d.renameOver(4); }},
                      DiskCase{"RemoveTemporary", [](Disk& d) { d.removeTemporary(4); }, false},
                      DiskCase{"Inspect", [](Disk& d) { std::ignore = d.inspect(0, "A"); }, false},
                      DiskCase{"Remove", [](Disk& d) { std::ignore = d.remove(0, "A"); }, false},
                      DiskCase{"List", [](Disk& d) { std::ignore = d.list(0); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenBeforeWaitsTest, TheDiskAnswersAsTheWrappedDiskDoes) {
  WatchedDisk host{witness};
  console::DiskShowingScreen disk{screen, host};
  EXPECT_EQ(disk.openForReading(0, "A").value, 3);
  EXPECT_EQ(disk.createTemporary(0, "A", SaveMode::Replace).value, 4);
  EXPECT_EQ(disk.inspect(0, "A").value, console::FileKind::Regular);
  const auto listed = disk.list(0);
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0].name, "A.TGW");
}

TEST_F(ScreenBeforeWaitsTest, AKeyIsWaitedForOnAnUpToDateTerminal) {
  WatchedKeys inner{witness};
  console::KeysShowingScreen keys{screen, inner};
  writeRowOne();
  EXPECT_EQ(keys.waitKey(), console::Key::character('k'));
  EXPECT_EQ(witness.rowsSeen, std::vector<std::string>{row(kWritten)});
}

struct PauseCase {
  const char* name;
  std::function<void(console::Clock&)> wait;
};

class ClockShowsScreen : public ScreenBeforeWaitsTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(ClockShowsScreen, BeforeTheWaitButNotWhenTheTimeIsRead) {
  console::ClockShowingScreen pauses{screen, clock};
  writeRowOne();
  // The count is taken after the row is written, so a picture drawn by merely reading the time or
  // the date would raise it.
  const int before = display.presents;
  EXPECT_EQ(pauses.now(), clock.now());
  std::ignore = pauses.today();
  EXPECT_EQ(display.presents, before);
  GetParam().wait(pauses);
  // Stops the test here if no picture came, since the row compared next would then be an old one.
  ASSERT_GT(display.presents, before);
  EXPECT_EQ(display.lastRows[0], row(kWritten));
  // Exactly two seconds: the wrapper hands the wait on once and adds none of its own.
  EXPECT_EQ(clock.slept(), std::chrono::seconds(2)) << "the wait itself is the wrapped clock's";
}

INSTANTIATE_TEST_SUITE_P(
    BothWaits, ClockShowsScreen,
    ::testing::Values(PauseCase{"Pause", [](console::Clock& c) { c.pause(std::chrono::seconds(2)); }},
                      PauseCase{"SleepUntil", [](console::Clock& c) { c.sleepUntil(c.now() + std::chrono::seconds(2)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenBeforeWaitsTest, OnlyAPortThatMayBlockShowsTheScreenBeforeItsBytes) {
  const std::uint8_t bytes[] = {'A', 'B'};
  for (const bool blocks : {true, false}) {
    SCOPED_TRACE(blocks ? "may block" : "appends to a file");
    witness.rowsSeen.clear();
    // Blanks the terminal between passes. Otherwise the row shown in the first pass would still be
    // there in the second, and a port that cannot block would seem to have shown it.
    screen.start();
    auto* recording = new testing_support::RecordingPort;
    recording->blocking = blocks;
    // Runs once for each byte reaching the port, so two bytes leave two entries and the first
    // tells what was visible before anything was sent.
    recording->onByte = [&](std::uint8_t) { witness.seen(); };
    const auto port = console::showingScreen(screen, std::unique_ptr<console::PrinterPort>(recording));
    writeRowOne();
    EXPECT_EQ(port->mayBlock(), blocks);
    EXPECT_EQ(port->send(bytes).accepted, 2u);
    EXPECT_EQ(recording->text(), "AB");
    ASSERT_EQ(witness.rowsSeen.size(), 2u);
    // Checks both directions: the row must be visible if the port may block and must not be if it
    // cannot.
    EXPECT_EQ(witness.rowsSeen[0] == row(kWritten), blocks);
  }
}

// What a print spooler needs of a job (its title, its end) reaches the wrapped port.
TEST_F(ScreenBeforeWaitsTest, JobTitlesAndJobEndsReachTheWrappedPort) {
  auto* recording = new testing_support::RecordingPort;
  recording->blocking = true;
  // The wrapper owns the port from here on; the raw pointer is for looking at what arrived and is
  // valid as long as the wrapper.
  const auto port = console::showingScreen(screen, std::unique_ptr<console::PrinterPort>(recording));
  port->nameJobs("one (2 copies)");
  port->endJob();
  ASSERT_EQ(recording->titles.size(), 1u);
  EXPECT_EQ(recording->titles[0].text, "one (2 copies)");
  EXPECT_EQ(recording->jobsEnded, 1);
}

TEST_F(ScreenBeforeWaitsTest, APrinterTheMachineLacksStaysWithoutAPort) {
  // A wrapper around nothing would make the printer look available, as Printer tells a missing
  // device by its null port.
  EXPECT_EQ(console::showingScreen(screen, nullptr), nullptr);
}

}  // namespace
