#pragma once
// Turns the bytes a terminal sends for key presses into keys. A pure state machine: it is fed
// bytes as they arrive and told how long nothing came, and never reads or waits itself. An
// Escape byte may be the Esc key or the start of a key's sequence; only waiting tells them
// apart, so a lone Escape becomes the Esc key once nothing has followed it for a short time.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "console/terminal/input_charset.h"

namespace console {

// A key's byte sequence as the terminal description lists it.
struct KeySequence {
  std::string bytes;
  NamedKey key = NamedKey::Other;
};

class KeyDecoder {
 public:
  using Duration = std::chrono::steady_clock::duration;
  // Keys of one sequence arrive together on a local terminal; over a slow link the pieces
  // of one may come apart by tens of milliseconds. A gap of the Escape wait ends a sequence.
  static constexpr Duration kDefaultEscapeWait = std::chrono::milliseconds(100);
  // A key's sequence is shorter than this. A control sequence that reaches it unfinished is
  // one unknown key, and the rest of it is dropped up to its final byte, so that a stream of
  // parameter bytes is neither held back without end nor typed as characters.
  static constexpr std::size_t kLongestSequence = 32;

  // `terminalKeys` come from the terminal's description and are tried before the common
  // sequences that terminals send whatever their description says. Bytes past ASCII are
  // read in `charset` (UTF-8 when none is given).
  explicit KeyDecoder(std::vector<KeySequence> terminalKeys = {}, Duration escapeWait = kDefaultEscapeWait,
                      std::shared_ptr<const InputCharset> charset = nullptr);

  void feed(std::string_view bytes);
  // Nothing arrived for `elapsed` (added up over calls until the next feed).
  void idle(Duration elapsed);

  std::optional<Key> next();
  bool hasKey() const { return !keys_.empty(); }
  // The bytes held back until more come or the wait decides them.
  std::size_t heldBack() const { return pending_.size(); }
  // How long until the bytes held back are decided, or nothing when none are held back.
  std::optional<Duration> decisionDue() const;
  Duration escapeWait() const { return escapeWait_; }

 private:
  struct Match {
    std::size_t length = 0;
    Key key;
    bool overlong = false;  // a control sequence cut at the longest length: its rest follows
  };
  void decode(bool final);
  // Drops the rest of an overlong control sequence from `at`; where the next key starts.
  std::size_t skipOverlong(std::size_t at);
  std::optional<Match> scan(std::string_view bytes, bool final) const;
  std::optional<Match> scanEscape(std::string_view bytes, bool final) const;

  Duration escapeWait_;
  std::shared_ptr<const InputCharset> charset_;
  std::vector<KeySequence> sequences_;
  std::string pending_;
  Duration waited_{};
  bool skipping_ = false;  // the rest of an overlong control sequence is still coming
  std::deque<Key> keys_;
};

}  // namespace console
