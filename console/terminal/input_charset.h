#pragma once
// How the bytes a terminal sends beyond ASCII make characters: UTF-8, or the character set
// of the locale (ISO 8859-1 and the like), so that a typed é reaches the program as the same
// character whichever of them the terminal uses.

#include <iconv.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/code_page.h"

namespace console {

// One character read from the start of some bytes, in whichever set they are: the same form
// as a UTF-8 character's.
using CharacterStep = DecodedUtf8;

class InputCharset {
 public:
  virtual ~InputCharset() = default;
  // One character from the start of `bytes`, whose first byte is 128 or more.
  virtual CharacterStep decode(std::string_view bytes) const = 0;
};

// UTF-8.
class Utf8Input final : public InputCharset {
 public:
  CharacterStep decode(std::string_view bytes) const override;
};

// Any character set iconv converts from.
class IconvInput final : public InputCharset {
 public:
  // Throws std::runtime_error when iconv cannot convert from `codeset`.
  explicit IconvInput(const std::string& codeset);
  ~IconvInput() override;
  IconvInput(const IconvInput&) = delete;
  IconvInput& operator=(const IconvInput&) = delete;
  CharacterStep decode(std::string_view bytes) const override;

 private:
  // iconv's conversion state; reset before each character.
  mutable iconv_t converter_;
};

// The input character set of `codeset`: UTF-8 for UTF-8, and also for plain ASCII (the C
// locale says nothing of bytes past 127, and terminals send UTF-8 there); iconv otherwise,
// or UTF-8 when iconv does not know the set.
std::shared_ptr<const InputCharset> inputCharsetFor(const std::string& codeset);

}  // namespace console
