#pragma once
// The emulated printer's head: reads the bytes sent to an Epson-compatible dot-matrix printer
// on continuous stock and tells where each character lands, in which pitch and style. It knows
// nothing of paper or pictures; the stock and the page layout place its lines on labels.

#include <cstdint>
#include <span>
#include <vector>

namespace emulator {

// A 9-pin head cannot strike some modes together and holds one back; a 24-pin head combines
// them freely.
enum class PrinterModel { kNinePin, kTwentyFourPin };

// Horizontal positions and advances are counted in 1/120 inch, in which every pitch is whole:
// pica 12, elite 10, condensed pica 7 (17.14 characters an inch), condensed elite 6.
inline constexpr int kUnitsPerInch = 120;
// Six lines make an inch: one label.
inline constexpr int kLinesPerInch = 6;

struct Glyph {
  std::int64_t line = 0;  // line feeds since the stream began
  std::int64_t x = 0;     // from the left margin, in 1/120 inch
  int advance = 12;       // the pitch it was printed at, in 1/120 inch
  char32_t character = U' ';
  bool bold = false;
  bool italic = false;
  bool operator==(const Glyph&) const = default;
};

class Interpreter {
 public:
  // In the power-on state, as the program leaves the printer at its start.
  explicit Interpreter(PrinterModel model);

  // Reads more of the stream; a sequence cut between two calls goes on in the next.
  void feed(std::span<const std::uint8_t> bytes);

  // Every character printed so far, in the order printed.
  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  // The line the head is on: the lines before it are finished.
  std::int64_t line() const { return line_; }

 private:
  // The modes as the codes set them; what prints follows from them and the model.
  struct Modes {
    bool emphasized = false;
    bool italic = false;
    bool elite = false;
    bool condensed = false;
  };
  void control(std::uint8_t byte);
  void escape(std::uint8_t command);
  void print(std::uint8_t byte);
  // How many parameter bytes the sequence ESC `command` takes, given those read so far: more
  // than read means read on. Sequences that end at a 0 byte report one more until it comes.
  std::size_t parameterCount(std::uint8_t command) const;

  PrinterModel model_;
  Modes modes_;
  std::int64_t line_ = 0;
  std::int64_t x_ = 0;
  std::vector<Glyph> glyphs_;

  enum class State { kText, kEscape, kParameters };
  State state_ = State::kText;
  std::uint8_t command_ = 0;
  std::vector<std::uint8_t> parameters_;
  std::size_t parametersLeft_ = 0;  // a bulk of data still to skip (graphics, downloaded characters)
};

}  // namespace emulator
