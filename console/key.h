#pragma once
// A key press as the line editor receives it: a character code 1 to 255, or a key that has
// no character code (cursor, editing and function keys).

#include <cstdint>
#include <optional>

namespace console {

enum class NamedKey : std::uint8_t {
  None,  // the key is a character code
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  CtrlHome,
  CtrlEnd,
  CtrlLeft,
  CtrlRight,
  Insert,
  Delete,
  CtrlPgDn,
  Other,  // any other key without a character code, or a character outside code page 437
  // Ctrl-Z, the terminal's request to suspend the program; the terminal acts on it and never
  // hands it on as a key.
  Suspend,
};

struct Key {
  std::uint8_t code = 0;  // 1 to 255 when name is None
  NamedKey name = NamedKey::None;

  static constexpr Key character(std::uint8_t c) { return Key{c, NamedKey::None}; }
  static constexpr Key named(NamedKey k) { return Key{0, k}; }
  constexpr bool isCharacter() const { return name == NamedKey::None; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// Where keys come from: the terminal, or a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key, type-ahead first. Returns nothing when the wait was cut short by
  // an event the caller must look at first (a Break); the caller then waits again.
  virtual std::optional<Key> waitKey() = 0;
};

}  // namespace console
