// Arbitrary key streams through whole questions, over a real screen and error trap.
//
// Input layout: byte 0 picks the operation (line, text or number), bytes 1 and 2 the row and
// column the question starts at, byte 3 the prompt's length, then the prompt's bytes, then
// the keys. A key byte 0 is followed by a selector: 0xFF presses the Break during the wait,
// 0xFE cuts the wait short without one, anything else names a key without a character code.
// Every other byte is typed as that character code.
//
// After each answer: the cursor stands in column 1; texts hold at most 255 bytes; numbers
// lie in the single-precision range the program keeps; and a line is shown cell for cell from
// the place where its first character went, followed up through every scroll since.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "console/error_trap.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "tests/support/fakes.h"

namespace {

using console::Key;
using console::NamedKey;
using console::Screen;

struct KeysRanOut {};

class FuzzKeys final : public console::KeySource {
 public:
  FuzzKeys(const std::uint8_t* data, std::size_t size, Screen& screen, console::ErrorTrap& trap)
      : data_(data), size_(size), screen_(screen), trap_(trap) {}

  std::optional<Key> waitKey() override {
    if (!firstWait_) {
      firstWait_ = console::ScreenPos{screen_.cursorRow(), screen_.cursorColumn()};
      scrollsAtFirstWait_ = screen_.scrollCount();
    }
    if (i_ >= size_) throw KeysRanOut{};
    const std::uint8_t b = data_[i_++];
    if (b != 0) return Key::character(b);
    const std::uint8_t selector = i_ < size_ ? data_[i_++] : 0;
    if (selector == 0xFF) {
      trap_.breakKey();
      return std::nullopt;
    }
    if (selector == 0xFE) return std::nullopt;
    return Key::named(static_cast<NamedKey>(1 + selector % 14));  // Left to Other
  }

  void newQuestion() { firstWait_.reset(); }
  std::optional<console::ScreenPos> firstWait() const { return firstWait_; }
  std::uint64_t scrollsAtFirstWait() const { return scrollsAtFirstWait_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t i_ = 0;
  Screen& screen_;
  console::ErrorTrap& trap_;
  std::optional<console::ScreenPos> firstWait_;
  std::uint64_t scrollsAtFirstWait_ = 0;
};

void check(bool ok) {
  if (!ok) std::abort();
}

// The line's characters in reading order from `start`, within rows 1 to 24.
void checkShown(const Screen& screen, console::ScreenPos start, const console::Text& line) {
  int row = start.row;
  int column = start.column;
  for (char c : line) {
    if (row > Screen::kScrollRows) return;
    check(screen.cell(row, column).code == static_cast<std::uint8_t>(c));
    if (++column > Screen::kColumns) {
      column = 1;
      ++row;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int operation = data[0] % 3;
  const int row = 1 + data[1] % Screen::kRows;
  const int column = 1 + data[2] % Screen::kColumns;
  const std::size_t promptLength = std::min<std::size_t>(data[3] % 100, size - 4);
  const console::Text prompt(reinterpret_cast<const char*>(data + 4), promptLength);
  const std::size_t keysAt = 4 + promptLength;

  testing_support::FakeClock clock;
  testing_support::RecordingSpeaker speaker{clock};
  Screen screen{clock, speaker};
  console::ErrorTrap trap{screen};
  trap.startLayer();
  FuzzKeys keys{data + keysAt, size - keysAt, screen, trap};
  console::Keyboard keyboard{screen, keys, trap};
  screen.moveCursor(row, column);

  try {
    for (;;) {
      keys.newQuestion();
      if (operation == 0) {
        const console::Text line = keyboard.inputLine(prompt);
        check(line.size() <= 255);
        // Each scroll since the editor first waited, while typing or at the line end after
        // Enter, has moved the line up one row with rows 1 to 24. Row 25 never scrolls.
        if (const auto start = keys.firstWait(); start && start->row < Screen::kRows) {
          const auto shift = static_cast<int>(screen.scrollCount() - keys.scrollsAtFirstWait());
          if (start->row - shift >= 1) checkShown(screen, {start->row - shift, start->column}, line);
        }
      } else if (operation == 1) {
        check(keyboard.inputText(prompt).size() <= 255);
      } else {
        const float v = keyboard.inputNumber(prompt);
        check(std::isfinite(v) && std::fabs(v) < 0x1p127f);
        check(v == 0.0f ? !std::signbit(v) : std::fabs(v) >= 0x1p-128f);
      }
      check(screen.cursorColumn() == 1);
      check(!screen.cursorVisible());
    }
  } catch (const KeysRanOut&) {
  } catch (const console::ProgramEnded&) {
    check(screen.cursorVisible());
  }
  return 0;
}
