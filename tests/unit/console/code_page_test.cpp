// Code page 437 as the terminal shows it and as typed characters come back from it, and the
// UTF-8 they travel in.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/code_page.h"

namespace {

using console::asciiStandIn;
using console::fromUnicode;
using console::toUnicode;

// Checks the mapping between the 256 codes and Unicode in both directions, the plain ASCII
// replacements, and the UTF-8 encoding and decoding. Small tables pin known pairs, while loops
// over the codes check properties that must hold throughout, such as distinct glyphs. The two
// directions are not mirror images: toUnicode gives a glyph for every code, but fromUnicode
// refuses the pictures of the control codes and accepts a few extra letters. The last test joins
// the parts by sending each glyph through appendUtf8 and decodeUtf8.
struct NamedGlyph {
  std::uint8_t code;
  char32_t glyph;
};

// Codes below 32 come out as pictures and not as controls: 7 is a bullet, not a bell. Code 0 is
// shown as a blank.
TEST(CodePage, NamedGlyphs) {
  const NamedGlyph cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {8, U'\u25D8'},   {10, U'\u25D9'},
      {13, U'\u266A'},  {27, U'\u2190'},  {31, U'\u25BC'},  {32, U' '},       {65, U'A'},
      {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {155, U'\u00A2'},
      {176, U'\u2591'}, {177, U'\u2592'}, {196, U'\u2500'}, {201, U'\u2554'}, {219, U'\u2588'},
      {225, U'\u00DF'}, {227, U'\u03C0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(toUnicode(c.code), c.glyph) << "code " << int{c.code};
}

// A glyph in the C0 or C1 control ranges would reach the terminal as a control.
TEST(CodePage, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares the blank with code 32 and would count as a duplicate. The
  // counter is an int: a std::uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int code = 1; code <= 255; ++code) {
    const char32_t glyph = toUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ') << code;
    // Covers delete and the C1 controls. Code 255, the no-break space U+00A0, lies just past the
    // end of this range.
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << code;
    if (code != 32) {
      EXPECT_NE(glyph, U' ') << code;
    }
    // insert reports false in second when the glyph is already in the set, which means two codes
    // look alike and could not be told apart on the way back.
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " shares its glyph";
  }
}

TEST(CodePage, TypedCharactersRoundTrip) {
  for (int code = 32; code <= 255; ++code) {
    // Code 127 has a picture, U+2302, that fromUnicode does not take back; the codes below 32 are
    // left out for the same reason.
    if (code == 127) continue;
    const auto back = fromUnicode(toUnicode(static_cast<std::uint8_t>(code)));
    // An assertion, since reading an empty optional on the next line would be undefined.
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
}

TEST(CodePage, CharactersWithoutACode) {
  const char32_t cases[] = {
      U'\u0000', U'\u0007', U'\u001B', U'\u007F', U'\u0085',  // controls
      U'\u263A', U'\u2190', U'\u2302',                        // control pictures: not typeable
      U'\u20AC', U'\u00E3', U'\u4E2D', U'\U0001F600',         // outside the set
  };
  for (char32_t c : cases) EXPECT_FALSE(fromUnicode(c).has_value()) << std::hex << static_cast<unsigned>(c);
}

// These letters work in one direction: beta is accepted as 225, but toUnicode(225) gives the sharp
// s, so they do not come back as typed.
TEST(CodePage, LettersWithTwoCodePoints) {
  EXPECT_EQ(fromUnicode(U'\u03B2'), 225);  // Greek beta, shown as the sharp s
  EXPECT_EQ(fromUnicode(U'\u03BC'), 230);  // Greek mu, shown as the micro sign
  EXPECT_EQ(fromUnicode(U'\u2126'), 234);  // ohm sign, shown as omega
}

TEST(CodePage, AsciiStandIns) {
  for (int code = 0; code <= 255; ++code) {
    const char c = asciiStandIn(static_cast<std::uint8_t>(code));
    EXPECT_GE(c, ' ') << code;
    EXPECT_LE(c, '~') << code;
    // Printable ASCII must stand for itself. The bounds above still apply to the remaining codes,
    // so even 0 and 127 need a printable character.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
  // Accented letters lose their accent, 130 becoming e, and line drawing turns into similar
  // strokes such as |, - and +.
  const std::pair<std::uint8_t, char> cases[] = {{0, ' '},   {27, '<'},   {130, 'e'}, {154, 'U'},
                                                 {176, '#'}, {179, '|'}, {196, '-'}, {205, '='},
                                                 {218, '+'}, {219, '#'}, {255, ' '}};
  for (const auto& [code, standIn] : cases) EXPECT_EQ(asciiStandIn(code), standIn) << int{code};
}

// For a complete character, length is the bytes it takes, without those that follow; for an
// incomplete one, the bytes present so far; for an invalid one, the bytes to pass over, at least 1
// in these cases.
struct Utf8Case {
  const char* what;
  std::string bytes;
  console::DecodedUtf8::Status status;
  std::size_t length;
  char32_t character;
};

// An invalid sequence gives up just the bytes that could still have begun a character. In E2 96 41
// the first two fit, so the length is 2 and the A is left to be read next; in E0 80 AF the second
// byte is already impossible, so the length is 1.
TEST(Utf8, DecodesTheShortestFormsAndNamesWhatIsNot) {
  using Status = console::DecodedUtf8::Status;
  const Utf8Case cases[] = {
      {"ASCII", "A\xc3\xa9", Status::Complete, 1, U'A'},
      {"two bytes", "\xc3\xa9Z", Status::Complete, 2, U'\u00E9'},
      {"three bytes", "\xe2\x96\x91", Status::Complete, 3, U'\u2591'},
      {"four bytes", "\xf0\x9f\x98\x80", Status::Complete, 4, U'\U0001F600'},
      {"the last code point", "\xf4\x8f\xbf\xbf", Status::Complete, 4, U'\U0010FFFF'},
      {"cut short after the lead", "\xe2", Status::Incomplete, 1, 0},
      {"cut short inside", "\xf0\x9f\x98", Status::Incomplete, 3, 0},
      {"stray continuation byte", "\x80" "A", Status::Invalid, 1, 0},
      {"overlong two bytes", "\xc0\xaf", Status::Invalid, 1, 0},
      {"overlong three bytes", "\xe0\x80\xaf", Status::Invalid, 1, 0},
      {"overlong four bytes", "\xf0\x80\x80\xaf", Status::Invalid, 1, 0},
      {"surrogate", "\xed\xa0\x80", Status::Invalid, 1, 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", Status::Invalid, 1, 0},
      {"no such lead", "\xf5\x80\x80\x80", Status::Invalid, 1, 0},
      {"bad third byte", "\xe2\x96" "A", Status::Invalid, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const console::DecodedUtf8 decoded = console::decodeUtf8(c.bytes);
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(decoded.length, c.length);
    // The zero in the other rows is a filler, so the character is compared for complete sequences
    // alone.
    if (c.status == Status::Complete) {
      EXPECT_EQ(decoded.character, c.character);
    }
  }
}

TEST(Utf8, EveryGlyphComesBackFromItsEncoding) {
  for (int code = 0; code <= 255; ++code) {
    const char32_t glyph = toUnicode(static_cast<std::uint8_t>(code));
    std::string bytes;
    console::appendUtf8(bytes, glyph);
    const console::DecodedUtf8 decoded = console::decodeUtf8(bytes);
    EXPECT_EQ(decoded.status, console::DecodedUtf8::Status::Complete) << code;
    // The decoder must use up exactly what appendUtf8 wrote, with no byte left over for glyphs of
    // one, two or three bytes.
    EXPECT_EQ(decoded.length, bytes.size()) << code;
    EXPECT_EQ(decoded.character, glyph) << code;
  }
}

}  // namespace
