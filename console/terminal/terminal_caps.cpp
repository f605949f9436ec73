#include "console/terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <stdexcept>

#include "console/quoted.h"

namespace console {

namespace {

// tputs hands each byte to a function without a context argument; it writes into this
// string only for the length of one putCapability call.
thread_local std::string* tputsTarget = nullptr;

// Dereferences tputsTarget unchecked, so it may run only while putCapability has it set.
int appendToTarget(int byte) {
  tputsTarget->push_back(static_cast<char>(byte));
  return byte;
}

// Copies the value at once, because load deletes the description it belongs to; both failure
// answers become an empty string, so callers need test only for that.
std::string stringCap(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers (char*)-1 for a name that is not a string capability, 0 for an absent one.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

struct KeyCap {
  const char* name;
  NamedKey key;
};
// A row whose capability the terminal lacks adds nothing to `keys`.
constexpr KeyCap kKeyCaps[] = {
    {"kdch1", NamedKey::Delete},   {"kich1", NamedKey::Insert},   {"khome", NamedKey::Home},
    {"kend", NamedKey::End},       {"kcub1", NamedKey::Left},     {"kcuf1", NamedKey::Right},
    {"kcuu1", NamedKey::Up},       {"kcud1", NamedKey::Down},     {"kHOM5", NamedKey::CtrlHome},
    {"kEND5", NamedKey::CtrlEnd},  {"kLFT5", NamedKey::CtrlLeft}, {"kRIT5", NamedKey::CtrlRight},
    {"kNXT5", NamedKey::CtrlPgDn},
};

// The result is copied out of tiparm's own buffer, which the next call reuses. With a `cup` of
// \E[%i%p1%d;%p2%dH, row 0 and column 0 give \E[1;1H, since %i adds one to both.
std::string withParameters(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  const char* result = tiparm(format.c_str(), a, b);
  return result != nullptr ? std::string(result) : std::string();
}

}  // namespace

TerminalCaps TerminalCaps::load(const std::string& term, int fd) {
  // The modified keys (kHOM5 and the like) and Ss are extended names.
  use_extended_names(TRUE);
  int status = 0;
  if (setupterm(term.c_str(), fd, &status) != OK) {
    throw std::runtime_error("unknown terminal type " + quoted(term));
  }
  TerminalCaps caps;
  caps.cursorAddress = stringCap("cup");
  caps.scrollRegion = stringCap("csr");
  caps.cursorStyle = stringCap("Ss");
  caps.clearScreen = stringCap("clear");
  caps.clearToEnd = stringCap("el");
  caps.hideCursor = stringCap("civis");
  caps.normalCursor = stringCap("cnorm");
  caps.visibleCursor = stringCap("cvvis");
  caps.scrollForward = stringCap("ind");
  caps.audibleBell = stringCap("bel");
  caps.plain = stringCap("sgr0");
  caps.insertOn = stringCap("smir");
  caps.insertOff = stringCap("rmir");
  caps.insertChar = stringCap("ich1");
  caps.marginsOn = stringCap("smam");
  caps.marginsOff = stringCap("rmam");
  caps.cursorLeft = stringCap("cub1");
  caps.cursorRight = stringCap("cuf1");
  caps.cursorDown = stringCap("cud1");
  caps.cursorUp = stringCap("cuu1");
  caps.carriageReturn = stringCap("cr");
  caps.deleteChar = stringCap("dch1");
  caps.parmLeft = stringCap("cub");
  caps.parmRight = stringCap("cuf");
  caps.parmDown = stringCap("cud");
  caps.parmUp = stringCap("cuu");
  caps.columnAddress = stringCap("hpa");
  caps.rowAddress = stringCap("vpa");
  caps.parmInsert = stringCap("ich");
  caps.parmDelete = stringCap("dch");
  caps.autoMargins = tigetflag("am") > 0;
  caps.defaultLines = std::max(0, tigetnum("lines"));
  caps.defaultColumns = std::max(0, tigetnum("cols"));
  for (const auto& keyCap : kKeyCaps) {
    std::string bytes = stringCap(keyCap.name);
    if (!bytes.empty()) caps.keys.push_back(KeySequence{std::move(bytes), keyCap.key});
  }
  const std::string eraseDown = stringCap("ed");
  // Everything is copied out; the library's own copy of the description is not kept.
  del_curterm(cur_term);

  if (caps.cursorAddress.empty()) {
    throw std::runtime_error("the terminal type " + quoted(term) + " cannot place the cursor");
  }
  if (caps.clearScreen.empty()) {
    if (eraseDown.empty()) throw std::runtime_error("the terminal type " + quoted(term) + " cannot clear the screen");
    caps.clearScreen = caps.moveTo(0, 0) + eraseDown;
  }
  return caps;
}

std::string TerminalCaps::moveTo(int row, int column) const { return withParameters(cursorAddress, row, column); }

std::string TerminalCaps::setScrollRegion(int top, int bottom) const { return withParameters(scrollRegion, top, bottom); }

std::string TerminalCaps::setCursorStyle(int style) const { return withParameters(cursorStyle, style, 0); }

std::string TerminalCaps::withParameter(const std::string& format, int value) {
  return withParameters(format, value, 0);
}

void putCapability(std::string& out, const std::string& capability) {
  if (capability.empty()) return;
  tputsTarget = &out;
  // The 1 is the count of lines affected, which scales any proportional padding.
  tputs(capability.c_str(), 1, appendToTarget);
  tputsTarget = nullptr;
}

}  // namespace console
