#pragma once
// Texts are byte strings in the PC character set (code page 437), kept exactly as typed or read.

#include <cstdint>
#include <string>

namespace console {

using Text = std::string;

// The byte value of a text's character, as the unsigned code it stands for.
inline std::uint8_t codeAt(const Text& text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

}  // namespace console
