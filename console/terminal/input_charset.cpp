#include "console/terminal/input_charset.h"

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "console/quoted.h"

namespace console {

namespace {

bool isUtf8Name(const std::string& codeset) {
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

// What glibc and musl call the character set of the C locale.
bool isAsciiName(const std::string& codeset) {
  return codeset.empty() || strcasecmp(codeset.c_str(), "ANSI_X3.4-1968") == 0 ||
         strcasecmp(codeset.c_str(), "ASCII") == 0 || strcasecmp(codeset.c_str(), "US-ASCII") == 0;
}

}  // namespace

CharacterStep Utf8Input::decode(std::string_view bytes) const { return decodeUtf8(bytes); }

IconvInput::IconvInput(const std::string& codeset) : converter_(iconv_open("UTF-32LE", codeset.c_str())) {
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("the character set " + quoted(codeset) + " cannot be read");
  }
}

IconvInput::~IconvInput() { iconv_close(converter_); }

CharacterStep IconvInput::decode(std::string_view bytes) const {
  using Status = CharacterStep::Status;
  std::ignore = iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  // Room for exactly one character: iconv stops after it (E2BIG) or at the end of the bytes.
  unsigned char out[4];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(converter_, &in, &inLeft, &outAt, &outLeft);
  const int error = errno;
  const std::size_t taken = bytes.size() - inLeft;
  if (outLeft == 0 && taken > 0) {
    const char32_t value = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    return CharacterStep{Status::Complete, taken, value};
  }
  if (done == static_cast<std::size_t>(-1) && error == EINVAL) return CharacterStep{Status::Incomplete, bytes.size(), 0};
  // A byte the set does not have, or one that stands for more than one character.
  return CharacterStep{Status::Invalid, 1, 0};
}

std::shared_ptr<const InputCharset> inputCharsetFor(const std::string& codeset) {
  if (isUtf8Name(codeset) || isAsciiName(codeset)) return std::make_shared<Utf8Input>();
  try {
    return std::make_shared<IconvInput>(codeset);
  } catch (const std::runtime_error&) {
    // A set iconv does not know: most terminals send UTF-8 whatever the locale says.
    return std::make_shared<Utf8Input>();
  }
}

}  // namespace console
