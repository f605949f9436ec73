#include "emulator/interpreter.h"

#include <cstdint>
#include <cstring>

#include "console/code_page.h"

namespace emulator {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kShiftIn = 15;
constexpr std::uint8_t kDeviceControl2 = 18;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kDelete = 127;

constexpr int kPica = 12;
constexpr int kElite = 10;
constexpr int kCondensedPica = 7;
constexpr int kCondensedElite = 6;

// Sequences whose parameters are a fixed number of bytes; every other sequence not handled
// below takes none.
constexpr const char* kOneParameter = "!3QltW-JAaNRSUxkpwj +I/rmsi%dn";
constexpr const char* kTwoParameters = "ef?$\\c";
// Tab stops and channel tables: values closed by a 0 byte, at most 32 of them.
constexpr std::size_t kLongestStopList = 33;

// ESC * m: bytes of graphics data a column in density m.
std::size_t bytesPerColumn(std::uint8_t density) {
  if (density == 32 || density == 33 || (density >= 38 && density <= 40)) return 3;
  if (density >= 71 && density <= 73) return 6;
  return 1;
}

std::size_t wordAt(const std::vector<std::uint8_t>& p, std::size_t at) {
  return p[at] + 256 * static_cast<std::size_t>(p[at + 1]);
}

// Sequences of a header that counts the data after it (graphics, extended commands,
// downloaded characters): the header's length; none for the rest.
std::size_t countedHeader(std::uint8_t command) {
  switch (command) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      return 2;
    case '*':
    case '^':
    case '(':
    case '&':
      return 3;
    default:
      return SIZE_MAX;
  }
}

}  // namespace

Interpreter::Interpreter(PrinterModel model) : model_(model) {}

void Interpreter::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    switch (state_) {
      case State::kText:
        if (b == kEscape) {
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
          escape(command_);
          state_ = State::kText;
        } else {
          state_ = State::kParameters;
        }
        break;
      case State::kParameters:
        if (parametersLeft_ > 0) {
          if (--parametersLeft_ == 0) state_ = State::kText;
          break;
        }
        parameters_.push_back(b);
        if (const std::size_t total = parameterCount(command_); total <= parameters_.size()) {
          state_ = State::kText;
        } else if (parameters_.size() >= countedHeader(command_)) {
          // The header has given the length of the data that follows: skipped unkept.
          parametersLeft_ = total - parameters_.size();
        }
        break;
    }
  }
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
    case '^':  // nine-pin graphics: m nL nH, two bytes a column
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

void Interpreter::control(std::uint8_t byte) {
  switch (byte) {
    case kCarriageReturn:
      x_ = 0;
      break;
    case kLineFeed:
      ++line_;
      break;
    case kShiftIn:
      modes_.condensed = true;
      break;
    case kDeviceControl2:
      modes_.condensed = false;
      break;
    case kBell:  // the buzzer: nothing printed, no movement
    default:     // the rest take neither output nor movement
      break;
  }
}

void Interpreter::escape(std::uint8_t command) {
  switch (command) {
    case 'E':
      modes_.emphasized = true;
      break;
    case 'F':
      modes_.emphasized = false;
      break;
    case '4':
      modes_.italic = true;
      break;
    case '5':
      modes_.italic = false;
      break;
    case 'M':
      modes_.elite = true;
      break;
    case 'P':
      modes_.elite = false;
      break;
    case kShiftIn:  // a second form of shift-in on most printers
      modes_.condensed = true;
      break;
    case '@':
      // The power-on state; the position becomes the top of form, which on continuous stock
      // without form feeds moves nothing.
      modes_ = Modes{};
      break;
    default:
      break;
  }
}

void Interpreter::print(std::uint8_t byte) {
  if (byte == kDelete) return;
  Glyph g;
  g.line = line_;
  g.x = x_;
  g.character = byte < 128 ? static_cast<char32_t>(byte) : console::toUnicode(byte);
  g.italic = modes_.italic;
  const bool elite = modes_.elite;
  const bool condensed = modes_.condensed;
  if (model_ == PrinterModel::kNinePin && modes_.emphasized) {
    // The head strikes each dot twice for emphasized, which it cannot do at the close dot
    // spacing of elite or condensed: elite wins over emphasized, emphasized over condensed,
    // and all three together print condensed elite.
    if (elite) {
      g.advance = condensed ? kCondensedElite : kElite;
    } else {
      g.advance = kPica;
      g.bold = true;
    }
  } else {
    g.advance = condensed ? (elite ? kCondensedElite : kCondensedPica) : (elite ? kElite : kPica);
    g.bold = modes_.emphasized;
  }
  glyphs_.push_back(g);
  x_ += g.advance;
}

}  // namespace emulator
