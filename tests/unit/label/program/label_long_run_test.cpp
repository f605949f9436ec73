// A long session of every kind of question (new labels, edits, printing to a real file, saves,
// opens, deletes, printer codes): nothing may pile up from one question to the next. Under
// the sanitizer build the same run is checked for leaks and memory errors.

#include <malloc.h>

#include "console/ports/port_settings.h"
#include "tests/unit/label/program/label_fixture.h"

namespace label_testing {
namespace {

class LongRunTest : public LabelProgramTest {
 protected:
  LongRunTest()
      : LabelProgramTest([](const std::string& directory) {
          auto setup = console::openPrinterPorts([directory](const std::string& name) -> std::optional<std::string> {
            if (name == "TAGWELL_LPT1") return directory + "/printer.out";
            return std::nullopt;
          });
          return std::move(setup.ports[0]);
        }) {}

  // One round answers 25 questions.
  void addRound(int round) {
    const std::string name = "L" + std::to_string(round % 7);
    answer({"N", "Name " + std::to_string(round), "Street", "Town", "State", "555", "Y", "2", "Other street", "N", "Y",
            "2", "N", "N", "Y", name});
    answer({"O", name, "N", "N", "N", "Y"});
    answer({"P", "4", "6"});
  }

  static std::size_t heapInUse() { return mallinfo2().uordblks; }
};

TEST_F(LongRunTest, TwoThousandQuestionsLeaveMemoryFlat) {
  constexpr int kRounds = 80;
  screen_.setDisplay(nullptr);
  writeFile("KEEP.TGW", "1\r\n2\r\n3\r\n4\r\n\x1a");
  int round = 0;
  std::size_t heapEarly = 0;
  std::function<void()> next = [&] {
    if (round == 10) heapEarly = heapInUse();
    if (round < kRounds) {
      addRound(round++);
      keys_.addInterruption(next);
    } else {
      answer({"E"});
    }
  };
  next();
  ASSERT_EQ(run(), Ending::Ended);
  EXPECT_EQ(round, kRounds);
  // Two copies of each round's label and the condensed-print code (15, 7) went to the
  // printer file.
  std::uintmax_t printed = 2 * kRounds;
  for (int r = 0; r < kRounds; ++r) {
    const std::string lines = "Name " + std::to_string(r) + "\r\nOther street\r\nTown\r\nState\r\n\r\n\r\n";
    printed += 2 * lines.size();
  }
  EXPECT_EQ(std::filesystem::file_size(path("printer.out")), printed);
  EXPECT_EQ(readFile("KEEP.TGW").size(), 13u);
  // Every saved label was deleted again after being opened.
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(std::filesystem::exists(path("L" + std::to_string(i) + ".TGW")));
  const std::size_t heapLate = heapInUse();
  EXPECT_LE(heapLate, heapEarly + 16 * 1024) << "heap grew from " << heapEarly << " to " << heapLate;
}

}  // namespace
}  // namespace label_testing
