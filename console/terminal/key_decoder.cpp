#include "console/terminal/key_decoder.h"

#include <cstdint>

#include "console/code_page.h"

namespace console {

namespace {

constexpr char kEscape = '\x1b';
constexpr unsigned char kSuspendByte = 26;

// What terminals send beside (or instead of) their description's strings: the CSI and SS3
// forms of the cursor keys, the several Home and End forms (tmux sends \E[1~ and \E[4~ under
// any TERM), and the Ctrl forms of xterm (\E[1;5H) and rxvt (\E[7^).
const KeySequence kCommonSequences[] = {
    {"\x1b[A", NamedKey::Up},          {"\x1bOA", NamedKey::Up},
    {"\x1b[B", NamedKey::Down},        {"\x1bOB", NamedKey::Down},
    {"\x1b[C", NamedKey::Right},       {"\x1bOC", NamedKey::Right},
    {"\x1b[D", NamedKey::Left},        {"\x1bOD", NamedKey::Left},
    {"\x1b[1~", NamedKey::Home},       {"\x1b[7~", NamedKey::Home},
    {"\x1b[H", NamedKey::Home},        {"\x1bOH", NamedKey::Home},
    {"\x1b[4~", NamedKey::End},        {"\x1b[8~", NamedKey::End},
    {"\x1b[F", NamedKey::End},         {"\x1bOF", NamedKey::End},
    {"\x1b[2~", NamedKey::Insert},     {"\x1b[3~", NamedKey::Delete},
    {"\x1b[1;5H", NamedKey::CtrlHome}, {"\x1b[7^", NamedKey::CtrlHome},
    {"\x1b[1;5F", NamedKey::CtrlEnd},  {"\x1b[8^", NamedKey::CtrlEnd},
    {"\x1b[1;5D", NamedKey::CtrlLeft}, {"\x1bOd", NamedKey::CtrlLeft},
    {"\x1b[1;5C", NamedKey::CtrlRight}, {"\x1bOc", NamedKey::CtrlRight},
    {"\x1b[6;5~", NamedKey::CtrlPgDn}, {"\x1b[6^", NamedKey::CtrlPgDn},
};

constexpr Key kOther = Key::named(NamedKey::Other);

bool inRange(unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// The end of a control sequence's parameters and intermediates from `from`: the index of the
// final byte, or bytes.size() when it has not arrived.
std::size_t controlSequenceEnd(std::string_view bytes, std::size_t from) {
  std::size_t i = from;
  while (i < bytes.size() && inRange(static_cast<unsigned char>(bytes[i]), 0x30, 0x3F)) ++i;
  while (i < bytes.size() && inRange(static_cast<unsigned char>(bytes[i]), 0x20, 0x2F)) ++i;
  return i;
}

bool isFinalByte(char c) { return inRange(static_cast<unsigned char>(c), 0x40, 0x7E); }

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminalKeys, Duration escapeWait,
                       std::shared_ptr<const InputCharset> charset)
    : escapeWait_(escapeWait), charset_(charset ? std::move(charset) : std::make_shared<Utf8Input>()) {
  // Only sequences that start with Escape: a description that gave a single byte for a key
  // (Delete as 127, say) would otherwise take that byte from its usual meaning.
  for (auto& sequence : terminalKeys) {
    if (sequence.bytes.size() >= 2 && sequence.bytes[0] == kEscape) sequences_.push_back(std::move(sequence));
  }
  for (const auto& sequence : kCommonSequences) sequences_.push_back(sequence);
}

void KeyDecoder::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  waited_ = Duration::zero();
  decode(false);
}

void KeyDecoder::idle(Duration elapsed) {
  if (pending_.empty() && !skipping_) return;
  waited_ += elapsed;
  if (waited_ >= escapeWait_) {
    // A gap ends a sequence, an overlong one too.
    skipping_ = false;
    decode(true);
  }
}

std::optional<Key> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<KeyDecoder::Duration> KeyDecoder::decisionDue() const {
  if (pending_.empty() && !skipping_) return std::nullopt;
  return waited_ >= escapeWait_ ? Duration::zero() : escapeWait_ - waited_;
}

void KeyDecoder::decode(bool final) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (skipping_) {
      at = skipOverlong(at);
      continue;
    }
    const auto match = scan(std::string_view(pending_).substr(at), final);
    if (!match) break;
    keys_.push_back(match->key);
    at += match->length;
    skipping_ = match->overlong;
  }
  pending_.erase(0, at);
}

std::size_t KeyDecoder::skipOverlong(std::size_t at) {
  while (at < pending_.size() && inRange(static_cast<unsigned char>(pending_[at]), 0x20, 0x3F)) ++at;
  if (at == pending_.size()) return at;
  // The final byte belongs to the sequence; any other byte is the next key's.
  if (isFinalByte(pending_[at])) ++at;
  skipping_ = false;
  return at;
}

// The key at the start of `bytes`, or nothing while more bytes may still complete it. When
// `final`, no more bytes are coming for it, so a key is always decided.
std::optional<KeyDecoder::Match> KeyDecoder::scan(std::string_view bytes, bool final) const {
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (c == static_cast<unsigned char>(kEscape)) return scanEscape(bytes, final);
  if (c == 0) return Match{1, kOther};
  if (c == 127 || c == 8) return Match{1, Key::character(8)};
  // Ctrl-Z is the terminal's suspend key; as a typed character its code would end a label
  // file's data when the label is saved (26 closes a text file), and lose the fields after it.
  if (c == kSuspendByte) return Match{1, Key::named(NamedKey::Suspend)};
  if (c < 0x80) return Match{1, Key::character(c)};
  const CharacterStep step = charset_->decode(bytes);
  switch (step.status) {
    case CharacterStep::Status::Incomplete:
      if (!final) return std::nullopt;
      return Match{step.length, kOther};
    case CharacterStep::Status::Invalid:
      return Match{step.length, kOther};
    case CharacterStep::Status::Complete:
      break;
  }
  const auto code = fromUnicode(step.character);
  return Match{step.length, code ? Key::character(*code) : kOther};
}

std::optional<KeyDecoder::Match> KeyDecoder::scanEscape(std::string_view bytes, bool final) const {
  // Held back: more bytes may follow. Decided: what has come is all there is.
  const auto incomplete = [&]() -> std::optional<Match> {
    if (!final) return std::nullopt;
    if (bytes.size() == 1) return Match{1, Key::character(27)};
    return Match{bytes.size(), kOther};
  };
  if (bytes.size() == 1) return incomplete();

  std::optional<Match> known;
  for (const auto& sequence : sequences_) {
    const std::string_view s = sequence.bytes;
    if (bytes.size() < s.size() && s.substr(0, bytes.size()) == bytes) {
      if (!final) return std::nullopt;
    } else if (bytes.substr(0, s.size()) == s && (!known || s.size() > known->length)) {
      known = Match{s.size(), Key::named(sequence.key)};
    }
  }
  if (known) return known;

  const char second = bytes[1];
  if (second == kEscape) return Match{1, Key::character(27)};
  if (second == '[' || second == 'O') {
    // The Linux console's F1 to F5 are \E[[A to \E[[E.
    if (second == '[' && bytes.size() >= 3 && bytes[2] == '[') {
      if (bytes.size() < 4) return incomplete();
      return Match{4, kOther};
    }
    // Only the longest length is looked at, so that the bytes held back never grow past it
    // and each byte is scanned a bounded number of times.
    const std::string_view head = bytes.substr(0, kLongestSequence);
    const std::size_t end = controlSequenceEnd(head, 2);
    if (end == head.size()) {
      if (head.size() == kLongestSequence) return Match{kLongestSequence, kOther, true};
      return incomplete();
    }
    // A byte that cannot end a sequence ends it without being part of it (then Alt-[ or Alt-O).
    if (!isFinalByte(bytes[end])) return Match{end, kOther};
    return Match{end + 1, kOther};
  }
  // Alt with a key: Escape and the key's character.
  if (static_cast<unsigned char>(second) < 0x80) return Match{2, kOther};
  const CharacterStep step = charset_->decode(bytes.substr(1));
  if (step.status == CharacterStep::Status::Incomplete) return incomplete();
  return Match{1 + step.length, kOther};
}

}  // namespace console
