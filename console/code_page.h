#pragma once
// The PC character set (code page 437) as a terminal shows it: every code 0 to 255 has a
// glyph, the control codes included, so a cell never reaches the terminal as a control byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The Unicode character that shows code `code` (0 and 32 are blanks, 255 a no-break space).
char32_t toUnicode(std::uint8_t code);

// The code of a typed character, or nothing when code page 437 has no such character.
// The control pictures of codes 1 to 31 and 127 are not typeable: they give nothing.
std::optional<std::uint8_t> fromUnicode(char32_t character);

// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t character);

// One UTF-8 character read from the start of some bytes.
struct DecodedUtf8 {
  enum class Status { Complete, Incomplete, Invalid };
  Status status = Status::Invalid;
  // The bytes taken: the character's (Complete), all there were (Incomplete: they end inside
  // a character that more bytes may still complete), or those of the bad character (Invalid).
  std::size_t length = 1;
  char32_t character = 0;
};

// Decodes the character at the start of `bytes`, which are not empty. Overlong forms,
// surrogates and values past U+10FFFF are invalid.
DecodedUtf8 decodeUtf8(std::string_view bytes);

// A printable ASCII character (32 to 126) standing in for `code` where the terminal can show
// only ASCII.
char asciiStandIn(std::uint8_t code);

}  // namespace console
