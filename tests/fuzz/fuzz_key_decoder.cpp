// Arbitrary terminal bytes through the key decoder, fed twice: in one read, and cut into reads
// of lengths the input chooses. The keys must be the same either way (a terminal splits its
// bytes into reads as it likes), and the bytes held back never reach a key sequence's longest
// length.
//
// Input layout: byte 0 is the number of cuts (up to 31), then one byte per cut giving the
// length of that read (0 to 255; the last read takes the rest), then the terminal's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/terminal/key_decoder.h"

namespace {

using console::Key;
using console::KeyDecoder;
using console::KeySequence;
using console::NamedKey;

void check(bool ok) {
  if (!ok) std::abort();
}

// Description keys beside the common ones, some of them overlapping those.
std::vector<KeySequence> terminalKeys() {
  return {{"\x1bOD", NamedKey::Left},       {"\x1b[3~", NamedKey::Delete},     {"\x1b[P", NamedKey::Delete},
          {"\x1b[@", NamedKey::Insert},     {"\x1b[1;5H", NamedKey::CtrlHome}, {"\x1b[99q", NamedKey::CtrlEnd},
          {"\x1b[[A", NamedKey::Other},     {"\x1b\x1b[A", NamedKey::Up}};
}

std::vector<Key> keysOf(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

// Feeds the reads one after the other, then lets the terminal fall quiet.
std::vector<Key> decode(const std::vector<std::string_view>& reads) {
  KeyDecoder decoder{terminalKeys()};
  std::vector<Key> keys;
  for (const std::string_view read : reads) {
    decoder.feed(read);
    check(decoder.heldBack() < KeyDecoder::kLongestSequence);
    for (const Key& key : keysOf(decoder)) keys.push_back(key);
  }
  decoder.idle(decoder.escapeWait());
  check(decoder.heldBack() == 0 && !decoder.decisionDue());
  for (const Key& key : keysOf(decoder)) keys.push_back(key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t cuts = data[0] % 32;
  if (size < 1 + cuts) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + cuts), size - 1 - cuts);

  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; i < cuts && at < bytes.size(); ++i) {
    const std::size_t length = data[1 + i];
    pieces.push_back(bytes.substr(at, length));
    at += std::min(length, bytes.size() - at);
  }
  pieces.push_back(bytes.substr(at));

  const std::vector<Key> whole = decode({bytes});
  const std::vector<Key> split = decode(pieces);
  check(whole.size() == split.size());
  for (std::size_t i = 0; i < whole.size(); ++i) check(whole[i] == split[i]);
  return 0;
}
