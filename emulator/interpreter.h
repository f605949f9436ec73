#pragma once
// The emulated printer's head: reads the bytes sent to an Epson-compatible dot-matrix printer
// and tells where each character and each column of dots lands, in which pitch and style. It
// knows nothing of paper or pictures; the page layout places what it prints on labels.
//
// The head prints a line when the line ends (CR, LF, FF, VT, a paper feed) or the stream is
// flushed, as the printers do with their line buffer: CAN and DEL act on the line not yet
// printed.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace emulator {

// A 9-pin head cannot strike some modes together and holds one back; a 24-pin head combines
// them freely, and its units of paper feed and relative moves differ (see PRINTING.md).
enum class PrinterModel { kNinePin, kTwentyFourPin };

// Positions across are counted in 1/720 inch, in which every pitch and every dot density is
// whole: pica 72, elite 60, 15 cpi 48, condensed pica 42 (17.14 characters an inch),
// condensed elite 36.
inline constexpr int kUnitsPerInch = 720;
// Positions down are counted in 1/1080 inch, in which every feed unit of both families is
// whole: 1/216 is 5, 1/180 is 6, 1/72 is 15, 1/60 is 18, a line of 1/6 inch 180.
inline constexpr int kFeedUnitsPerInch = 1080;
// Six lines make an inch at the spacing the printer starts with: one label.
inline constexpr int kLinesPerInch = 6;
inline constexpr int kLineFeedUnits = kFeedUnitsPerInch / kLinesPerInch;
// The narrowest pitch the head prints text at: condensed elite, 20 characters an inch.
inline constexpr int kCondensedEliteAdvance = 36;

struct Glyph {
  std::int64_t y = 0;  // the top of its line, in 1/1080 inch from where the stream began
  std::int64_t x = 0;  // from the printer's first column, in 1/720 inch
  int advance = 72;    // the width it was printed at, in 1/720 inch
  char32_t character = U' ';
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool doubleStrike = false;
  bool doubleHeight = false;
  bool operator==(const Glyph&) const = default;
};

// Columns of dots printed in one pass of the head (ESC K, L, Y, Z, *, ^).
struct BitImage {
  std::int64_t y = 0;    // the top dot's row, in 1/1080 inch
  std::int64_t x = 0;    // the first column, in 1/720 inch
  int columnWidth = 12;  // from one column to the next, in 1/720 inch
  int dotPitch = 15;     // from one dot of a column to the next, in 1/1080 inch
  int dots = 8;          // dots a column: 8, 9 or 24
  // A column is `bytesPerColumn()` bytes, the top dot in bit 7 of the first; the ninth dot of
  // a 9-dot column is bit 7 of its second byte.
  std::vector<std::uint8_t> data;
  int bytesPerColumn() const { return dots == 8 ? 1 : dots == 9 ? 2 : 3; }
  std::int64_t columns() const { return static_cast<std::int64_t>(data.size()) / bytesPerColumn(); }
  bool dot(std::int64_t column, int row) const;
  bool operator==(const BitImage&) const = default;
};

// Where the head's printed lines go.
class HeadOutput {
 public:
  virtual ~HeadOutput() = default;
  virtual void glyph(const Glyph& glyph) = 0;
  virtual void image(BitImage&& image) = 0;
};

class Interpreter {
 public:
  // In the power-on state, as the program leaves the printer at its start.
  Interpreter(PrinterModel model, HeadOutput& output);

  // Reads more of the stream; a sequence cut between two calls goes on in the next.
  void feed(std::span<const std::uint8_t> bytes);
  // Prints the line not yet printed (as at the end of a stream or a print job).
  void flush();

  // The top of the line the head is on.
  std::int64_t y() const { return y_; }

 private:
  struct Modes {
    bool emphasized = false;
    bool italic = false;
    bool elite = false;
    bool fifteen = false;  // 15 cpi (ESC g, 24-pin)
    bool condensed = false;
    bool doubleWidth = false;     // ESC W and ESC ! bit 32, until turned off
    bool doubleWidthLine = false;  // SO, until the line ends
    bool underline = false;
    bool doubleStrike = false;
    bool doubleHeight = false;
    bool letterQuality = false;
  };
  void control(std::uint8_t byte);
  void escape(std::uint8_t command, const std::vector<std::uint8_t>& p);
  // The groups of ESC commands, each acting on those it knows and false for the others: the
  // style and pitch of text, the moves down the paper (spacing, feeds, the form, vertical tabs),
  // the moves across (tabs, margins, positions, extra space), and bit images.
  bool styleCommand(std::uint8_t command, const std::vector<std::uint8_t>& p);
  bool verticalCommand(std::uint8_t command, const std::vector<std::uint8_t>& p);
  bool horizontalCommand(std::uint8_t command, const std::vector<std::uint8_t>& p);
  bool imageCommand(std::uint8_t command, const std::vector<std::uint8_t>& p);
  // ESC @: the power-on state.
  void powerOn();
  void print(std::uint8_t byte);
  void bitImage(int columnWidth, int dots, int dotPitch, const std::vector<std::uint8_t>& data);
  // The head's pitch for text in the modes in force, and whether emphasized shows.
  int pitch() const;
  bool boldShows() const;
  int advance() const;
  void carriageReturn();
  void lineFeed(std::int64_t units);
  void verticalTab();
  void formFeed();  // to the top of the next form
  void setDefaultTabs();
  // How many parameter bytes the sequence ESC `command` takes, given those read so far: more
  // than read means read on. Sequences that end at a 0 byte report one more until it comes.
  std::size_t parameterCount(std::uint8_t command) const;
  std::size_t imageHeader(std::uint8_t command) const;

  PrinterModel model_;
  HeadOutput& output_;
  Modes modes_;
  std::int64_t y_ = 0;
  std::int64_t x_ = 0;
  std::int64_t topOfForm_ = 0;
  std::int64_t formLength_ = kFeedUnitsPerInch;  // one label, as the emulation takes the form
  int lineSpacing_ = kLineFeedUnits;
  std::int64_t leftMargin_ = 0;
  std::int64_t rightMargin_;
  int extraSpace_ = 0;  // ESC SP, in 1/720 inch
  std::vector<std::int64_t> tabs_;          // across, in 1/720 inch from the left margin
  std::vector<std::int64_t> verticalTabs_;  // down, in 1/1080 inch from the top of form
  bool selected_ = true;
  std::vector<Glyph> line_;  // printed on the line, not yet handed out

  enum class State { kText, kEscape, kParameters, kSkipping };
  State state_ = State::kText;
  std::uint8_t command_ = 0;
  std::vector<std::uint8_t> parameters_;
  std::size_t parametersLeft_ = 0;  // data of a sequence to skip unkept
};

}  // namespace emulator
