// The key decoder: bytes from the terminal, and the time between them, to keys.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/terminal/input_charset.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal_caps.h"

namespace {

using console::Key;
using console::KeyDecoder;
using console::KeySequence;
using console::NamedKey;
using namespace std::chrono_literals;

Key ch(int code) { return Key::character(static_cast<std::uint8_t>(code)); }
Key named(NamedKey key) { return Key::named(key); }
const Key kOther = named(NamedKey::Other);

std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    out += k.isCharacter() ? std::to_string(k.code) : "#" + std::to_string(static_cast<int>(k.name));
    out += ' ';
  }
  return out;
}

// A terminal whose description has keys no common terminal sends, so the test shows that the
// description is used.
std::vector<KeySequence> fixedTable() {
  return {
      {"\x1bOD", NamedKey::Left},      {"\x1bOH", NamedKey::Home},     {"\x1b[3~", NamedKey::Delete},
      {"\x1b[P", NamedKey::Delete},    {"\x1b[@", NamedKey::Insert},   {"\x1b[1;5H", NamedKey::CtrlHome},
      {"\x1b[99q", NamedKey::CtrlEnd}, {"\x7f", NamedKey::Delete},  // ignored: not an escape sequence
  };
}

class KeyDecoderTest : public ::testing::Test {
 protected:
  // Everything the bytes make once the terminal has been quiet.
  std::vector<Key> decode(const std::string& bytes) {
    decoder.feed(bytes);
    decoder.idle(KeyDecoder::kDefaultEscapeWait);
    return drain();
  }
  std::vector<Key> drain() {
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    return keys;
  }

  KeyDecoder decoder{fixedTable()};
};

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

TEST_F(KeyDecoderTest, Sequences) {
  const Case cases[] = {
      {"Enter", "\r", {ch(13)}},
      {"Ctrl-J", "\n", {ch(10)}},
      {"Backspace", "\x7f", {ch(8)}},
      {"Ctrl-H", "\b", {ch(8)}},
      {"Tab", "\t", {ch(9)}},
      {"Ctrl letters", "\x01\x03\x11\x13\x1c", {ch(1), ch(3), ch(17), ch(19), ch(28)}},
      // Ctrl-Z suspends; it never types code 26, which would end a label file's data.
      {"Ctrl-Z", "a\x1a" "b", {ch('a'), named(NamedKey::Suspend), ch('b')}},
      {"text", "Ab 9~", {ch('A'), ch('b'), ch(' '), ch('9'), ch('~')}},
      {"NUL", std::string(1, '\0'), {kOther}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {named(NamedKey::Up), named(NamedKey::Down), named(NamedKey::Right), named(NamedKey::Left)}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD",
       {named(NamedKey::Up), named(NamedKey::Down), named(NamedKey::Right), named(NamedKey::Left)}},
      {"Home forms", "\x1b[1~\x1b[7~\x1b[H\x1bOH",
       {named(NamedKey::Home), named(NamedKey::Home), named(NamedKey::Home), named(NamedKey::Home)}},
      {"End forms", "\x1b[4~\x1b[8~\x1b[F\x1bOF",
       {named(NamedKey::End), named(NamedKey::End), named(NamedKey::End), named(NamedKey::End)}},
      {"Insert Delete", "\x1b[2~\x1b[3~", {named(NamedKey::Insert), named(NamedKey::Delete)}},
      {"Ctrl forms", "\x1b[1;5H\x1b[1;5F\x1b[1;5D\x1b[1;5C\x1b[6;5~",
       {named(NamedKey::CtrlHome), named(NamedKey::CtrlEnd), named(NamedKey::CtrlLeft), named(NamedKey::CtrlRight),
        named(NamedKey::CtrlPgDn)}},
      {"description only", "\x1b[P\x1b[@\x1b[99q",
       {named(NamedKey::Delete), named(NamedKey::Insert), named(NamedKey::CtrlEnd)}},
      {"F1 F5 F12", "\x1bOP\x1b[15~\x1b[24~", {kOther, kOther, kOther}},
      {"PgUp PgDn Ctrl-PgUp", "\x1b[5~\x1b[6~\x1b[5;5~", {kOther, kOther, kOther}},
      {"Shift-Tab", "\x1b[Z", {kOther}},
      {"Ctrl-Up", "\x1b[1;5A", {kOther}},
      {"Linux console F1", "\x1b[[Ax", {kOther, ch('x')}},
      {"Alt-x", "\x1bx", {kOther}},
      {"Alt-x then x", "\x1bxx", {kOther, ch('x')}},
      {"Alt-Enter", "\x1b\r", {kOther}},
      {"Alt-e acute", "\x1b\xc3\xa9", {kOther}},
      {"Esc Esc Up", "\x1b\x1b[A", {ch(27), named(NamedKey::Up)}},
      {"sequence broken by Ctrl-C", "\x1b[1\x03", {kOther, ch(3)}},
      {"e acute", "\xc3\xa9", {ch(130)}},
      {"box and block", "\xe2\x94\x80\xe2\x96\x88", {ch(196), ch(219)}},
      {"no-break space", "\xc2\xa0", {ch(255)}},
      {"euro has no code", "\xe2\x82\xac!", {kOther, ch('!')}},
      {"smiley is not typeable", "\xe2\x98\xba", {kOther}},
      {"stray continuation", "\x80" "a", {kOther, ch('a')}},
      {"lead without continuation", "\xc3" "a", {kOther, ch('a')}},
      {"overlong slash", "\xc0\xaf", {kOther, kOther}},
      {"byte FF", "\xff", {kOther}},
      {"four-byte character", "\xf0\x9f\x98\x80z", {kOther, ch('z')}},
  };
  for (const auto& c : cases) {
    decoder = KeyDecoder{fixedTable()};
    EXPECT_EQ(describe(decode(c.bytes)), describe(c.keys)) << c.name;
  }
}

// Invalid UTF-8 of any kind gives keys without a code and then the next key as usual.
TEST_F(KeyDecoderTest, InvalidUtf8NeverHidesTheNextKey) {
  const std::string bad[] = {"\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe0\x80\x80", "\xf5", "\xfe\xfe", "\xe2\x82"};
  for (const auto& bytes : bad) {
    decoder = KeyDecoder{fixedTable()};
    const auto keys = decode(bytes + "q");
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.back(), ch('q'));
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], kOther) << describe(keys);
  }
}

TEST_F(KeyDecoderTest, LoneEscapeAfterTheWait) {
  // Long enough for a key's sequence to come in two pieces over a slow link; the usual wait
  // of curses.
  EXPECT_EQ(KeyDecoder::kDefaultEscapeWait, 100ms);
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.hasKey());
  ASSERT_TRUE(decoder.decisionDue().has_value());
  EXPECT_EQ(*decoder.decisionDue(), KeyDecoder::kDefaultEscapeWait);
  decoder.idle(KeyDecoder::kDefaultEscapeWait - 1ms);
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(*decoder.decisionDue(), 1ms);
  decoder.idle(1ms);
  EXPECT_EQ(describe(drain()), describe({ch(27)}));
  EXPECT_FALSE(decoder.decisionDue().has_value());
}

TEST_F(KeyDecoderTest, SequenceSplitAcrossReads) {
  decoder.feed("\x1b");
  decoder.idle(30ms);
  decoder.feed("[1;5");
  decoder.idle(30ms);  // the wait starts again with each read
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("Hz");
  EXPECT_EQ(describe(drain()), describe({named(NamedKey::CtrlHome), ch('z')}));
}

// The wait that ESCDELAY sets: a sequence whose pieces come apart by less is still its key;
// a longer gap makes the Escape the Esc key and the rest typed characters.
TEST(KeyDecoderEscapeWait, GapAgainstTheWait) {
  struct WaitCase {
    std::chrono::milliseconds wait;
    std::chrono::milliseconds gap;
    std::vector<Key> keys;
  };
  const WaitCase cases[] = {
      {100ms, 99ms, {named(NamedKey::Left)}},
      {100ms, 100ms, {ch(27), ch('['), ch('D')}},
      {400ms, 300ms, {named(NamedKey::Left)}},
      {20ms, 30ms, {ch(27), ch('['), ch('D')}},
      {0ms, 0ms, {ch(27), ch('['), ch('D')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder{{}, c.wait};
    decoder.feed("\x1b");
    decoder.idle(c.gap);
    decoder.feed("[D");
    decoder.idle(c.wait);
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    EXPECT_EQ(describe(keys), describe(c.keys)) << "wait " << c.wait.count() << " ms, gap " << c.gap.count() << " ms";
  }
}

// Bytes past ASCII in the locale's character set: in ISO 8859-1 one byte is one character,
// and each reaches the program as the PC character it is.
TEST(KeyDecoderCharset, Latin1) {
  const auto latin1 = std::make_shared<console::IconvInput>("ISO-8859-1");
  const Case cases[] = {
      {"e acute", "\xe9", {ch(130)}},
      {"e acute among letters", "d\xe9j\xe0", {ch('d'), ch(130), ch('j'), ch(133)}},
      {"no-break space and pound", "\xa0\xa3", {ch(255), ch(156)}},
      {"no PC character", "\xa4\xae" "x", {kOther, kOther, ch('x')}},
      {"C1 control", "\x9b" "A", {kOther, ch('A')}},
      {"a UTF-8 lead byte waits for nothing", "\xc3\xa9", {kOther, kOther}},
      {"Alt with e acute", "\x1b\xe9y", {kOther, ch('y')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder{{}, KeyDecoder::kDefaultEscapeWait, latin1};
    decoder.feed(c.bytes);
    decoder.idle(KeyDecoder::kDefaultEscapeWait);
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    EXPECT_EQ(describe(keys), describe(c.keys)) << c.name;
  }
}

// A character of a multibyte set that comes in two reads waits for its second byte.
TEST(KeyDecoderCharset, MultibyteSplitAcrossReads) {
  KeyDecoder decoder{{}, KeyDecoder::kDefaultEscapeWait, std::make_shared<console::IconvInput>("EUC-JP")};
  // U+00B0 DEGREE SIGN in EUC-JP is A1 EB; code page 437 has it as 248.
  decoder.feed("\xa1");
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("\xeb");
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(*decoder.next(), ch(248));
}

TEST(KeyDecoderCharset, ChoiceByCodeset) {
  // UTF-8, and ASCII (the C locale says nothing of bytes past 127; terminals send UTF-8).
  for (const char* codeset : {"UTF-8", "utf8", "ANSI_X3.4-1968", ""}) {
    KeyDecoder decoder{{}, KeyDecoder::kDefaultEscapeWait, console::inputCharsetFor(codeset)};
    decoder.feed("\xc3\xa9");
    ASSERT_TRUE(decoder.hasKey()) << codeset;
    EXPECT_EQ(*decoder.next(), ch(130)) << codeset;
  }
  KeyDecoder latin1{{}, KeyDecoder::kDefaultEscapeWait, console::inputCharsetFor("ISO-8859-1")};
  latin1.feed("\xe9");
  ASSERT_TRUE(latin1.hasKey());
  EXPECT_EQ(*latin1.next(), ch(130));
  EXPECT_THROW(console::IconvInput("NO-SUCH-SET"), std::runtime_error);
}

TEST_F(KeyDecoderTest, Utf8SplitAcrossReads) {
  decoder.feed("\xc3");
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("\xa9");
  EXPECT_EQ(describe(drain()), describe({ch(130)}));
}

TEST_F(KeyDecoderTest, UnfinishedSequenceIsDecidedByTheWait) {
  EXPECT_EQ(describe(decode("\x1b[1;5")), describe({kOther}));
  EXPECT_EQ(describe(decode("\x1bO")), describe({kOther}));
  EXPECT_EQ(describe(decode("\xe2\x94")), describe({kOther}));
  // After the decision, bytes decode afresh.
  EXPECT_EQ(describe(decode("A")), describe({ch('A')}));
}

TEST_F(KeyDecoderTest, TypeAheadKeepsItsOrder) {
  decoder.feed("N\r\x1b[3~");
  decoder.feed("\x1b[DY\r");
  EXPECT_EQ(describe(drain()),
            describe({ch('N'), ch(13), named(NamedKey::Delete), named(NamedKey::Left), ch('Y'), ch(13)}));
}

// A control sequence that never ends (a megabyte of parameter bytes, as a hostile or broken
// sender may send) is held back only up to a real key's length and then dropped as one key
// without a code, however it is split into reads; the key after it decodes as itself.
TEST_F(KeyDecoderTest, AnEndlessSequenceIsOneKeyAndHoldsNothingBack) {
  struct Case {
    const char* what;
    std::string run;    // what follows ESC [ and the megabyte of digits
    bool quietBefore;   // the terminal falls quiet before `run` comes
    std::vector<Key> after;
  };
  const Case cases[] = {
      {"its final byte ends it", "~q", false, {ch('q')}},
      {"an intermediate byte and then the final byte", " Aq", false, {ch('q')}},
      {"the next key's escape ends it", "\x1b[Dq", false, {named(NamedKey::Left), ch('q')}},
      {"a control byte ends it and is a key", "\rq", false, {ch(13), ch('q')}},
      {"a gap ends it: digits after the gap are typed", "55", true, {ch('5'), ch('5')}},
  };
  const std::string digits(1 << 20, '1');
  for (const Case& c : cases) {
    for (const std::size_t read : {std::size_t{1} << 20, std::size_t{256}, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(read));
      decoder = KeyDecoder{fixedTable()};
      decoder.feed("\x1b[");
      std::size_t mostHeld = 0;
      for (std::size_t at = 0; at < digits.size(); at += read) {
        decoder.feed(std::string_view(digits).substr(at, read));
        mostHeld = std::max(mostHeld, decoder.heldBack());
      }
      EXPECT_LT(mostHeld, KeyDecoder::kLongestSequence);
      if (c.quietBefore) decoder.idle(decoder.escapeWait());
      std::vector<Key> expected = {kOther};
      expected.insert(expected.end(), c.after.begin(), c.after.end());
      EXPECT_EQ(describe(decode(c.run)), describe(expected));
      EXPECT_FALSE(decoder.decisionDue().has_value());
    }
  }
}

// A sequence just under the longest length is still one sequence, decided by its final byte.
TEST_F(KeyDecoderTest, ASequenceUnderTheLongestLengthIsDecodedWhole) {
  // ESC [, the parameters and the final byte: the longest length, and one byte more.
  const std::string params(KeyDecoder::kLongestSequence - 3, '1');
  EXPECT_EQ(describe(decode("\x1b[" + params + "~q")), describe({kOther, ch('q')}));
  EXPECT_EQ(describe(decode("\x1b[" + params + "1~q")), describe({kOther, ch('q')}));
}

// Whatever bytes came, once the terminal has been quiet nothing is held back and the next
// key decodes as itself.
TEST_F(KeyDecoderTest, RecoversFromAnyBytes) {
  std::uint32_t state = 12345;
  const auto nextByte = [&state] {
    state = state * 1103515245u + 12345u;
    const auto b = static_cast<char>((state >> 16) & 0xFF);
    // Escapes and brackets often, so that sequences start and break off.
    switch ((state >> 8) % 5) {
      case 0:
        return '\x1b';
      case 1:
        return '[';
      default:
        return b;
    }
  };
  for (int round = 0; round < 2000; ++round) {
    std::string garbage;
    const int length = 1 + round % 9;
    for (int i = 0; i < length; ++i) garbage += nextByte();
    decoder.feed(garbage);
    decoder.idle(KeyDecoder::kDefaultEscapeWait);
    ASSERT_FALSE(decoder.decisionDue().has_value()) << round;
    drain();
    decoder.feed("q");
    ASSERT_EQ(describe(drain()), describe({ch('q')})) << round;
  }
}

// The keys of a real description, read with its extended names.
TEST(KeyDecoderTerminfo, Xterm256colorKeys) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto caps = console::TerminalCaps::load("xterm-256color", fd);
  ::close(fd);
  bool ctrlHome = false;
  for (const auto& sequence : caps.keys) ctrlHome |= sequence.key == NamedKey::CtrlHome;
  EXPECT_TRUE(ctrlHome) << "kHOM5 was not read";
  EXPECT_GE(caps.keys.size(), 13u);
  KeyDecoder decoder{caps.keys};
  for (const auto& sequence : caps.keys) {
    decoder.feed(sequence.bytes);
    const auto key = decoder.next();
    ASSERT_TRUE(key.has_value()) << sequence.bytes.substr(1);
    EXPECT_EQ(*key, named(sequence.key)) << sequence.bytes.substr(1);
    EXPECT_FALSE(decoder.hasKey());
  }
}

TEST(KeyDecoderTerminfo, UnknownTerminalType) {
  EXPECT_THROW(console::TerminalCaps::load("no-such-terminal-type", 1), std::runtime_error);
}

}  // namespace
