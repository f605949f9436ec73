#include "emulator/interpreter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/code_page.h"
#include "label/printed_label.h"

namespace emulator {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kVerticalTab = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kShiftOut = 14;
constexpr std::uint8_t kShiftIn = 15;
constexpr std::uint8_t kDeviceControl1 = 17;
constexpr std::uint8_t kDeviceControl2 = 18;
constexpr std::uint8_t kDeviceControl3 = 19;
constexpr std::uint8_t kDeviceControl4 = 20;
constexpr std::uint8_t kCancel = 24;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kDelete = 127;

constexpr int kPica = 72;
constexpr int kElite = 60;
constexpr int kFifteen = 48;
constexpr int kCondensedPica = 42;
constexpr int kCondensedElite = kCondensedEliteAdvance;
// The carriage of the program's printer: its columns at pica (80 columns, 8 inches).
constexpr std::int64_t kCarriageWidth = std::int64_t{label::kPrintedColumns} * kPica;
constexpr int kDefaultTabColumns = 8;
constexpr std::size_t kMostTabStops = 32;
constexpr std::size_t kMostVerticalStops = 16;
constexpr int kLongestFormInches = 22;

// Sequences whose parameters are a fixed number of bytes; every other sequence not handled
// below takes none.
constexpr const char* kOneParameter = "!3QltW-JAaNRSUxkpwj +I/rmsi%dn\x19";
constexpr const char* kTwoParameters = "ef?$\\c";
// Tab stops and channel tables: values closed by a 0 byte, at most 32 of them.
constexpr std::size_t kLongestStopList = 33;

// The units of each family (9-pin first): fine feeds (ESC J, ESC 3, ESC j), coarse line
// spacing (ESC A), the dot rows of 8-dot bit images, the extra space (ESC SP).
struct FamilyUnits {
  int fineFeed;
  int coarseFeed;
  int eightDotPitch;
  int extraSpace;
};
constexpr FamilyUnits kNinePinUnits{5, 15, 15, 6};
constexpr FamilyUnits kTwentyFourPinUnits{6, 18, 18, 4};

const FamilyUnits& unitsOf(PrinterModel model) {
  return model == PrinterModel::kNinePin ? kNinePinUnits : kTwentyFourPinUnits;
}

// The densities of ESC *: the width of a column and the dots it has; 0 columns wide for a
// mode the model does not print (its data is still consumed).
struct Density {
  int mode;
  int columnWidth;
  int dots;
  bool twentyFourPinOnly;
};
constexpr Density kDensities[] = {{0, 12, 8, false},  {1, 6, 8, false},  {2, 6, 8, false},  {3, 3, 8, false},
                                  {4, 9, 8, false},   {5, 10, 8, false}, {6, 8, 8, false},  {32, 12, 24, true},
                                  {33, 6, 24, true},  {38, 8, 24, true}, {39, 4, 24, true}, {40, 2, 24, true}};
// ESC K, L, Y and Z: the densities of ESC * 0 to 3.
constexpr const char* kImageLetters = "KLYZ";

// ESC * m: bytes of graphics data a column in density m.
std::size_t bytesPerColumn(std::uint8_t density) {
  if (density == 32 || density == 33 || (density >= 38 && density <= 40)) return 3;
  if (density >= 71 && density <= 73) return 6;
  return 1;
}

std::size_t wordAt(const std::vector<std::uint8_t>& p, std::size_t at) {
  return p[at] + 256 * static_cast<std::size_t>(p[at + 1]);
}

// "1" or 1 turns a mode on, "0" or 0 off; anything else leaves it.
void setSwitch(bool& mode, std::uint8_t n) {
  if (n == 1 || n == '1') mode = true;
  if (n == 0 || n == '0') mode = false;
}

}  // namespace

bool BitImage::dot(std::int64_t column, int row) const {
  const std::size_t at = static_cast<std::size_t>(column * bytesPerColumn());
  if (dots == 9 && row == 8) return (data[at + 1] & 0x80) != 0;
  return (data[at + static_cast<std::size_t>(row / 8)] & (0x80 >> (row % 8))) != 0;
}

Interpreter::Interpreter(PrinterModel model, HeadOutput& output)
    : model_(model), output_(output), rightMargin_(kCarriageWidth) {
  setDefaultTabs();
}

void Interpreter::setDefaultTabs() {
  tabs_.clear();
  for (std::int64_t at = kDefaultTabColumns * kPica; at < kCarriageWidth; at += kDefaultTabColumns * kPica) {
    tabs_.push_back(at);
  }
}

void Interpreter::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    switch (state_) {
      case State::kText:
        if (!selected_) {
          // Deselected by DC3: the printer takes nothing until DC1.
          selected_ = b == kDeviceControl1;
        } else if (b == kEscape) {
          state_ = State::kEscape;
        } else if (b < 32) {
          control(b);
        } else {
          print(b);
        }
        break;
      case State::kEscape:
        command_ = b;
        parameters_.clear();
        parametersLeft_ = 0;
        if (parameterCount(command_) == 0) {
          state_ = State::kText;
          escape(command_, parameters_);
        } else {
          state_ = State::kParameters;
        }
        break;
      case State::kParameters: {
        parameters_.push_back(b);
        const std::size_t total = parameterCount(command_);
        if (total <= parameters_.size()) {
          state_ = State::kText;
          escape(command_, parameters_);
        } else if (parameters_.size() == imageHeader(command_) && (command_ == '(' || command_ == '&')) {
          // Extended commands and downloaded characters: their data is skipped unkept.
          parametersLeft_ = total - parameters_.size();
          state_ = State::kSkipping;
        }
        break;
      }
      case State::kSkipping:
        if (--parametersLeft_ == 0) state_ = State::kText;
        break;
    }
  }
}

void Interpreter::flush() {
  for (const Glyph& g : line_) output_.glyph(g);
  line_.clear();
}

std::size_t Interpreter::imageHeader(std::uint8_t command) const {
  if (std::strchr(kImageLetters, command) != nullptr) return 2;
  if (command == '*' || command == '^' || command == '(' || command == '&') return 3;
  return SIZE_MAX;
}

std::size_t Interpreter::parameterCount(std::uint8_t command) const {
  const std::vector<std::uint8_t>& p = parameters_;
  const std::size_t read = p.size();
  if (command == 0) return 0;
  if (std::strchr(kOneParameter, command) != nullptr) return 1;
  if (std::strchr(kTwoParameters, command) != nullptr) return 2;
  switch (command) {
    case 'C':  // page length in lines (n), or in inches (0 n)
      return read == 0 ? 1 : (p[0] == 0 ? 2 : 1);
    case ':':  // copy the character table: 0 n 0
    case 'X':  // pitch and point size: m nL nH
      return 3;
    case 'K':  // graphics in four densities: nL nH, then a byte a column
    case 'L':
    case 'Y':
    case 'Z':
      return read < 2 ? 2 : 2 + wordAt(p, 0);
    case '*':  // graphics in density m: m nL nH, then the columns
      return read < 3 ? 3 : 3 + wordAt(p, 1) * bytesPerColumn(p[0]);
    case '^':  // nine-dot graphics: m nL nH, two bytes a column
      return read < 3 ? 3 : 3 + wordAt(p, 1) * 2;
    case '(':  // extended commands: c nL nH, then that many bytes
      return read < 3 ? 3 : 3 + wordAt(p, 1);
    case '&':  // downloaded characters n to m: 0 n m, then an attribute and 11 columns each
      return read < 3 ? 3 : 3 + (p[2] >= p[1] ? (p[2] - p[1] + 1) * 12u : 0u);
    case 'b':  // a vertical channel: c, then stops up to a 0
      if (read < 2) return read + 1;
      [[fallthrough]];
    case 'B':  // vertical and horizontal tab stops up to a 0
    case 'D': {
      const std::size_t first = command == 'b' ? 1 : 0;
      const bool closed = read > first && p.back() == 0;
      return closed || read >= kLongestStopList + first ? read : read + 1;
    }
    default:
      return 0;
  }
}

int Interpreter::pitch() const {
  const Modes& m = modes_;
  if (model_ == PrinterModel::kNinePin && m.emphasized) {
    // The head strikes each dot twice for emphasized, which it cannot do at the close dot
    // spacing of elite or condensed: elite wins over emphasized, emphasized over condensed,
    // and all three together print condensed elite.
    if (m.elite) return m.condensed ? kCondensedElite : kElite;
    return kPica;
  }
  if (m.fifteen) return kFifteen;
  if (m.condensed) return m.elite ? kCondensedElite : kCondensedPica;
  return m.elite ? kElite : kPica;
}

bool Interpreter::boldShows() const {
  if (!modes_.emphasized) return false;
  return model_ != PrinterModel::kNinePin || !modes_.elite;
}

int Interpreter::advance() const {
  return pitch() * (modes_.doubleWidth || modes_.doubleWidthLine ? 2 : 1);
}

void Interpreter::carriageReturn() {
  flush();
  x_ = leftMargin_;
}

void Interpreter::lineFeed(std::int64_t units) {
  flush();
  y_ += units;
}

// To the next vertical tab stop of this form; past the last one, to the next form. Without
// stops a vertical tab is a line feed.
void Interpreter::verticalTab() {
  if (verticalTabs_.empty()) {
    lineFeed(lineSpacing_);
    return;
  }
  const std::int64_t form = topOfForm_ + (y_ - topOfForm_) / formLength_ * formLength_;
  const auto stop =
      std::find_if(verticalTabs_.begin(), verticalTabs_.end(), [&](std::int64_t t) { return form + t > y_; });
  carriageReturn();
  if (stop != verticalTabs_.end() && *stop < formLength_) {
    lineFeed(form + *stop - y_);
    return;
  }
  formFeed();
}

void Interpreter::formFeed() {
  carriageReturn();
  const std::int64_t intoForm = ((y_ - topOfForm_) % formLength_ + formLength_) % formLength_;
  lineFeed(formLength_ - intoForm);
}

void Interpreter::control(std::uint8_t byte) {
  // A line feed, form feed or vertical tab ends the double width of SO.
  if (byte == kLineFeed || byte == kVerticalTab || byte == kFormFeed) modes_.doubleWidthLine = false;
  switch (byte) {
    case kBackspace:
      x_ = std::max(leftMargin_, x_ - advance());
      break;
    case kTab: {
      const auto stop = std::find_if(tabs_.begin(), tabs_.end(), [&](std::int64_t t) { return leftMargin_ + t > x_; });
      if (stop != tabs_.end() && leftMargin_ + *stop < rightMargin_) x_ = leftMargin_ + *stop;
      break;
    }
    case kCarriageReturn:
      carriageReturn();
      break;
    case kLineFeed:
      lineFeed(lineSpacing_);
      break;
    case kVerticalTab:
      verticalTab();
      break;
    case kFormFeed:
      formFeed();
      break;
    case kShiftOut:
      modes_.doubleWidthLine = true;
      break;
    case kShiftIn:
      modes_.condensed = true;
      break;
    case kDeviceControl2:
      modes_.condensed = false;
      break;
    case kDeviceControl3:
      flush();
      selected_ = false;
      break;
    case kDeviceControl4:
      modes_.doubleWidthLine = false;
      break;
    case kCancel:
      line_.clear();
      x_ = leftMargin_;
      break;
    default:  // the buzzer (BEL) and the rest: neither output nor movement
      break;
  }
}

void Interpreter::escape(std::uint8_t command, const std::vector<std::uint8_t>& p) {
  // Each group takes the commands it knows. The rest have no visible effect here; their
  // parameters were consumed.
  if (styleCommand(command, p) || verticalCommand(command, p) || horizontalCommand(command, p) ||
      imageCommand(command, p)) {
    return;
  }
  if (command == '@') powerOn();
}

bool Interpreter::styleCommand(std::uint8_t command, const std::vector<std::uint8_t>& p) {
  const bool twentyFour = model_ == PrinterModel::kTwentyFourPin;
  Modes& m = modes_;
  switch (command) {
    case 'E': m.emphasized = true; break;
    case 'F': m.emphasized = false; break;
    case '4': m.italic = true; break;
    case '5': m.italic = false; break;
    case 'G': m.doubleStrike = true; break;
    case 'H': m.doubleStrike = false; break;
    case 'M': m.elite = true; m.fifteen = false; break;
    case 'P': m.elite = false; m.fifteen = false; break;
    case 'g':
      if (twentyFour) {
        m.fifteen = true;
        m.elite = false;
      }
      break;
    case kShiftIn: m.condensed = true; break;  // a second form of SI on most printers
    case kShiftOut: m.doubleWidthLine = true; break;
    case 'W': setSwitch(m.doubleWidth, p[0]); break;
    case '-': setSwitch(m.underline, p[0]); break;
    case 'w':
      if (twentyFour) setSwitch(m.doubleHeight, p[0]);
      break;
    case 'x': setSwitch(m.letterQuality, p[0]); break;
    case '!': {
      const std::uint8_t n = p[0];
      m.elite = (n & 1) != 0;
      m.fifteen = false;
      m.condensed = (n & 4) != 0;
      m.emphasized = (n & 8) != 0;
      m.doubleStrike = (n & 16) != 0;
      m.doubleWidth = (n & 32) != 0;
      m.italic = (n & 64) != 0;
      m.underline = (n & 128) != 0;
      break;
    }
    default:
      return false;
  }
  return true;
}

bool Interpreter::verticalCommand(std::uint8_t command, const std::vector<std::uint8_t>& p) {
  const FamilyUnits& units = unitsOf(model_);
  const bool twentyFour = model_ == PrinterModel::kTwentyFourPin;
  switch (command) {
    case '0': lineSpacing_ = kFeedUnitsPerInch / 8; break;
    case '1':
      if (!twentyFour) lineSpacing_ = kFeedUnitsPerInch * 7 / 72;
      break;
    case '2': lineSpacing_ = kLineFeedUnits; break;
    case '3': lineSpacing_ = p[0] * units.fineFeed; break;
    case 'A': lineSpacing_ = p[0] * units.coarseFeed; break;
    case 'J': lineFeed(p[0] * units.fineFeed); break;
    case 'j':
      if (!twentyFour) {
        flush();
        y_ = std::max<std::int64_t>(0, y_ - p[0] * units.fineFeed);
      }
      break;
    case 'C': {
      const std::int64_t length = p[0] != 0 ? std::int64_t{p[0]} * lineSpacing_
                                            : (p[1] >= 1 && p[1] <= kLongestFormInches ? p[1] * kFeedUnitsPerInch : 0);
      if (length > 0) {
        formLength_ = length;
        topOfForm_ = y_;
      }
      break;
    }
    case 'B':
      verticalTabs_.clear();
      for (std::size_t i = 0; i < p.size() && p[i] != 0 && verticalTabs_.size() < kMostVerticalStops; ++i) {
        const std::int64_t at = std::int64_t{p[i]} * lineSpacing_;
        if (!verticalTabs_.empty() && at <= verticalTabs_.back()) break;
        verticalTabs_.push_back(at);
      }
      break;
    default:
      return false;
  }
  return true;
}

bool Interpreter::horizontalCommand(std::uint8_t command, const std::vector<std::uint8_t>& p) {
  const FamilyUnits& units = unitsOf(model_);
  const bool twentyFour = model_ == PrinterModel::kTwentyFourPin;
  switch (command) {
    case 'D':
      tabs_.clear();
      for (std::size_t i = 0; i < p.size() && p[i] != 0 && tabs_.size() < kMostTabStops; ++i) {
        const std::int64_t at = std::int64_t{p[i]} * (pitch() + extraSpace_);
        if (!tabs_.empty() && at <= tabs_.back()) break;
        tabs_.push_back(at);
      }
      break;
    case 'l': {
      const std::int64_t at = std::int64_t{p[0]} * pitch();
      if (at < rightMargin_) {
        // At the start of a line (after CR, or nothing printed since the margin) the line
        // begins at the new margin, a smaller one too; further along the head stays unless
        // the margin passes it.
        const bool atLineStart = x_ == leftMargin_;
        leftMargin_ = at;
        x_ = atLineStart ? leftMargin_ : std::max(x_, leftMargin_);
      }
      break;
    }
    case 'Q': {
      const std::int64_t at = std::min(std::int64_t{p[0]} * pitch(), kCarriageWidth);
      if (at > leftMargin_) rightMargin_ = at;
      break;
    }
    case '$': {
      const std::int64_t at = leftMargin_ + static_cast<std::int64_t>(wordAt(p, 0)) * (kUnitsPerInch / 60);
      if (at < rightMargin_) x_ = at;
      break;
    }
    case '\\': {
      const auto steps = static_cast<std::int16_t>(wordAt(p, 0));
      const int unit = twentyFour && modes_.letterQuality ? kUnitsPerInch / 180 : kUnitsPerInch / 120;
      const std::int64_t at = x_ + std::int64_t{steps} * unit;
      if (at >= leftMargin_ && at < rightMargin_) x_ = at;
      break;
    }
    case ' ': extraSpace_ = p[0] * units.extraSpace; break;
    default:
      return false;
  }
  return true;
}

bool Interpreter::imageCommand(std::uint8_t command, const std::vector<std::uint8_t>& p) {
  const FamilyUnits& units = unitsOf(model_);
  const bool twentyFour = model_ == PrinterModel::kTwentyFourPin;
  switch (command) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z': {
      const Density& d = kDensities[std::strchr(kImageLetters, command) - kImageLetters];
      bitImage(d.columnWidth, d.dots, units.eightDotPitch, {p.begin() + 2, p.end()});
      break;
    }
    case '*': {
      for (const Density& d : kDensities) {
        if (d.mode != p[0] || (d.twentyFourPinOnly && !twentyFour)) continue;
        bitImage(d.columnWidth, d.dots, d.dots == 24 ? kFeedUnitsPerInch / 180 : units.eightDotPitch,
                 {p.begin() + 3, p.end()});
      }
      break;
    }
    case '^':
      if (!twentyFour && p[0] <= 1) bitImage(p[0] == 0 ? 12 : 6, 9, units.eightDotPitch, {p.begin() + 3, p.end()});
      break;
    default:
      return false;
  }
  return true;
}

void Interpreter::powerOn() {
  // The position becomes the top of form. Nothing is fed and the line not yet printed stays.
  modes_ = Modes{};
  lineSpacing_ = kLineFeedUnits;
  topOfForm_ = y_;
  formLength_ = kFeedUnitsPerInch;
  leftMargin_ = 0;
  rightMargin_ = kCarriageWidth;
  extraSpace_ = 0;
  verticalTabs_.clear();
  setDefaultTabs();
}

void Interpreter::bitImage(int columnWidth, int dots, int dotPitch, const std::vector<std::uint8_t>& data) {
  flush();
  BitImage image;
  image.y = y_;
  image.x = x_;
  image.columnWidth = columnWidth;
  image.dotPitch = dotPitch;
  image.dots = dots;
  // Columns past the right margin are not printed.
  const std::int64_t fit = std::max<std::int64_t>(0, (rightMargin_ - x_) / columnWidth);
  const std::size_t keep = static_cast<std::size_t>(
      std::min<std::int64_t>(fit, static_cast<std::int64_t>(data.size()) / image.bytesPerColumn()));
  image.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep * image.bytesPerColumn()));
  x_ += static_cast<std::int64_t>(keep) * columnWidth;
  if (!image.data.empty()) output_.image(std::move(image));
}

void Interpreter::print(std::uint8_t byte) {
  if (byte == kDelete) {
    // The 9-pin printers take back the last character of the line not yet printed.
    if (model_ == PrinterModel::kNinePin && !line_.empty()) {
      x_ = line_.back().x;
      line_.pop_back();
    }
    return;
  }
  const int width = advance();
  // A character wider than the room between the margins has no place on any line.
  if (leftMargin_ + width > rightMargin_) return;
  if (x_ + width > rightMargin_) {
    // Past the right margin the printer ends the line by itself.
    carriageReturn();
    lineFeed(lineSpacing_);
  }
  Glyph g;
  g.y = y_;
  g.x = x_;
  g.advance = width;
  g.character = byte < 128 ? static_cast<char32_t>(byte) : console::toUnicode(byte);
  g.bold = boldShows();
  g.italic = modes_.italic;
  g.underline = modes_.underline;
  g.doubleStrike = modes_.doubleStrike;
  g.doubleHeight = modes_.doubleHeight;
  line_.push_back(g);
  x_ += width + extraSpace_;
}

}  // namespace emulator
