#pragma once
// The terminal's capabilities, read once from the terminfo database for a named terminal
// type. Every control sequence the program sends comes from here; none is written by hand.

#include <string>
#include <vector>

#include "console/terminal/key_decoder.h"

namespace console {

struct TerminalCaps {
  // Reads the description of `term`; `fd` is the terminal the description is for (used only
  // for its speed and size). Throws std::runtime_error for an unknown or unusable type.
  static TerminalCaps load(const std::string& term, int fd);

  // Sequences without parameters; empty when the terminal has no such capability.
  std::string clearScreen;    // clear, or home then ed
  std::string clearToEnd;     // el
  std::string hideCursor;     // civis
  std::string normalCursor;   // cnorm
  std::string visibleCursor;  // cvvis
  std::string scrollForward;  // ind
  std::string audibleBell;    // bel
  std::string plain;          // sgr0
  std::string insertOn;       // smir
  std::string insertOff;      // rmir
  std::string insertChar;     // ich1
  std::string marginsOn;      // smam
  std::string marginsOff;     // rmam
  std::string cursorLeft;     // cub1
  std::string cursorRight;    // cuf1
  std::string cursorDown;     // cud1
  std::string cursorUp;       // cuu1
  std::string carriageReturn;  // cr
  std::string deleteChar;     // dch1
  bool autoMargins = false;   // am: writing the last column may wrap (and at the bottom, scroll)
  int defaultLines = 0;       // the size the description gives
  int defaultColumns = 0;     // (for a terminal that cannot tell its own)

  // Sequences with parameters: the capability's format string.
  std::string cursorAddress;  // cup
  std::string scrollRegion;   // csr
  std::string cursorStyle;    // Ss (extended): DECSCUSR-like cursor shapes
  // One parameter, a count or a 0-based place; empty when absent.
  std::string parmLeft;       // cub
  std::string parmRight;      // cuf
  std::string parmDown;       // cud
  std::string parmUp;         // cuu
  std::string columnAddress;  // hpa
  std::string rowAddress;     // vpa
  std::string parmInsert;     // ich: blanks inserted at the cursor, the rest of the row pushed right
  std::string parmDelete;     // dch: characters taken out at the cursor, the rest pulled left

  std::vector<KeySequence> keys;

  std::string moveTo(int row, int column) const;          // 0-based
  std::string setScrollRegion(int top, int bottom) const;  // 0-based, inclusive; empty if none
  std::string setCursorStyle(int style) const;             // empty if the terminal has no Ss
  // A one-parameter capability with its parameter; empty if `format` is.
  static std::string withParameter(const std::string& format, int value);
};

// Appends a capability string to `out` as tputs sends it (padding removed or expanded).
void putCapability(std::string& out, const std::string& capability);

}  // namespace console
