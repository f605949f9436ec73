/*
 * Plays back a script of keys and interruptions from one queue, in the order they were added, one
 * entry for each wait.
 */
#include "tests/support/fakes.h"

namespace testing_support {

void ScriptedKeys::add(std::initializer_list<Item> items) {
  for (const auto& item : items) {
    if (const auto* text = std::get_if<std::string>(&item)) {
      addText(*text);
    } else if (const auto* key = std::get_if<console::Key>(&item)) {
      addKey(*key);
    } else {
      addKey(console::Key::named(std::get<console::NamedKey>(item)));
    }
  }
}

void ScriptedKeys::addText(const std::string& text) {
  // Through uint8_t a byte such as '\x80' becomes 128, not -128 where char is signed.
  for (char c : text) keys_.push_back(console::Key::character(static_cast<std::uint8_t>(c)));
}

void ScriptedKeys::addInterruption(std::function<void()> before) { keys_.push_back(Interruption{std::move(before)}); }

std::optional<console::Key> ScriptedKeys::waitKey() {
  ++waits_;
  if (keys_.empty()) throw ScriptRanOut{};
  auto next = keys_.front();
  // Removed before the callback runs, so the callback may itself add entries.
  keys_.pop_front();
  if (auto* interruption = std::get_if<Interruption>(&next)) {
    if (interruption->before) interruption->before();
    return std::nullopt;
  }
  return std::get<console::Key>(next);
}

}  // namespace testing_support
