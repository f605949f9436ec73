/*
 * Converts between code page 437 bytes, Unicode characters, UTF-8 bytes and plain ASCII. Going
 * from a code to a character is a direct table look-up, split at 32, 127 and 128; the way back
 * searches a sorted copy of the upper table and then a short list of aliases. The UTF-8 pair knows
 * nothing of the code page: a decoded character can be handed to fromUnicode, and toUnicode's
 * result to appendUtf8. The tables are constants and nothing is remembered between calls, so no
 * order of calls is needed.
 */
#include "console/code_page.h"

#include <algorithm>
#include <array>
#include <utility>

namespace console {

namespace {

// Glyphs of the codes 0 to 31: the pictures the PC shows for control codes.
constexpr char32_t kLowGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Glyphs of the codes 128 to 255.
constexpr char32_t kHighGlyphs[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 128
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 136
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 144
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 152
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // 160
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // 168
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // 176
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // 184
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // 192
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // 200
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // 208
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // 216
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // 224
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // 232
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // 240
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // 248
};

constexpr char32_t kHouse = U'\u2302';  // code 127

// Typed characters that are the same letter or sign as a glyph of another code point.
struct Alias {
  char32_t character;
  std::uint8_t code;
};
constexpr Alias kAliases[] = {
    {U'\u03B2', 225},  // Greek beta, drawn as the sharp s of 225
    {U'\u03BC', 230},  // Greek mu, drawn as the micro sign of 230
    {U'\u2126', 234},  // ohm sign, drawn as omega
    {U'\u2211', 228},  // summation sign, drawn as capital sigma
    {U'\u2208', 238},  // element-of sign, drawn as epsilon
};

// ASCII stand-ins, one per code: letters without their accents, lines and corners of boxes
// as - | + =, shades and blocks as #.
constexpr char kLowStandIns[] = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kHighStandIns[] =
    "CueaaaacEeeiiiAA"  // 128
    "EaAooouuyOUcLYPf"  // 144
    "aiounNao?--%%!<>"  // 160
    "###|++++++|+++++"  // 176
    "++++-++++++++=++"  // 192
    "+++++++++++#####"  // 208
    "aBGpSsutFOOd8fen"  // 224
    "=+><()/~o..vn2# ";  // 240
static_assert(sizeof kLowStandIns == 33 && sizeof kHighStandIns == 129);

// The high half sorted by character, built once for the inverse look-up.
struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 128> entries{};
  constexpr Reverse() {
    for (int i = 0; i < 128; ++i) entries[i] = {kHighGlyphs[i], static_cast<std::uint8_t>(128 + i)};
    // Pairs compare by character first, the order the binary search in fromUnicode needs. Each
    // code travels with its character: U+00A0, code 255, moves to the front.
    std::sort(entries.begin(), entries.end());
  }
};
constexpr Reverse kReverse{};

}  // namespace

char32_t toUnicode(std::uint8_t code) {
  if (code < 32) return kLowGlyphs[code];
  if (code < 127) return static_cast<char32_t>(code);
  if (code == 127) return kHouse;
  return kHighGlyphs[code - 128];
}

std::optional<std::uint8_t> fromUnicode(char32_t character) {
  // The control pictures and 127 are in neither this range nor the tables searched below, so they
  // end as nothing.
  if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
  const auto& entries = kReverse.entries;
  // Code 0 sorts before any real code of the same character, so the bound lands on the entry
  // itself: U+00E9 with 0 falls just before U+00E9 with 130.
  const auto found = std::lower_bound(entries.begin(), entries.end(), std::pair<char32_t, std::uint8_t>{character, 0});
  if (found != entries.end() && found->first == character) return found->second;
  // An alias does not survive the round trip: U+03B2 gives 225, which toUnicode turns into U+00DF.
  // A host file name spelled with an alias therefore fails the comparison in the directory
  // listing.
  for (const auto& alias : kAliases) {
    if (alias.character == character) return alias.code;
  }
  return std::nullopt;
}

char asciiStandIn(std::uint8_t code) {
  if (code < 32) return kLowStandIns[code];
  if (code < 127) return static_cast<char>(code);
  if (code == 127) return '^';
  // Code 130 reads index 2, the "e" that stands in for U+00E9.
  return kHighStandIns[code - 128];
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The longest form a code page glyph needs: U+2502 becomes E2 94 82.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

DecodedUtf8 decodeUtf8(std::string_view bytes) {
  using Status = DecodedUtf8::Status;
  const auto inRange = [](unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return DecodedUtf8{Status::Complete, 1, lead};
  std::size_t length = 0;
  // The second byte's range leaves out the overlong forms, the surrogates and what lies past
  // U+10FFFF.
  unsigned secondLo = 0x80;
  unsigned secondHi = 0xBF;
  char32_t value = 0;
  // C0 and C1 could only start overlong forms of ASCII, so they end as Invalid, like a stray 80 to
  // BF or a lead above F4.
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
    value = lead & 0x1F;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) secondLo = 0xA0;
    // ED A0 would already be U+D800, the first surrogate.
    if (lead == 0xED) secondHi = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) secondLo = 0x90;
    if (lead == 0xF4) secondHi = 0x8F;
  } else {
    return DecodedUtf8{Status::Invalid, 1, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Reached only when the bytes so far fit: E2 94 is Incomplete with length 2, while E0 80 is
    // Invalid at once.
    if (i >= bytes.size()) return DecodedUtf8{Status::Incomplete, bytes.size(), 0};
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool ok = i == 1 ? inRange(c, secondLo, secondHi) : inRange(c, 0x80, 0xBF);
    // The offending byte is not counted, so a caller that skips the length meets it again as a
    // possible start: E2 41 drops one byte and then reads "A".
    if (!ok) return DecodedUtf8{Status::Invalid, i, 0};
    value = (value << 6) | (c & 0x3F);
  }
  return DecodedUtf8{Status::Complete, length, value};
}

}  // namespace console
