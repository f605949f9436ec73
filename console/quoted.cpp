/*
 * Copies text into a new string, writing the bytes a terminal might obey as hexadecimal escapes.
 * Both public functions share one left-to-right pass, which differs only in whether the backslash
 * and the quotation mark are escaped.
 */
#include "console/quoted.h"

#include "console/code_page.h"

namespace console {

namespace {

void appendHex(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

void appendEscaped(std::string& out, std::string_view text, bool quoting) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 32 || byte == 127) {
      appendHex(out, byte);
      ++at;
    } else if (quoting && (byte == '\\' || byte == '"')) {
      out += '\\';
      out += static_cast<char>(byte);
      ++at;
    } else if (byte < 128) {
      out += static_cast<char>(byte);
      ++at;
    } else if (const DecodedUtf8 step = decodeUtf8(text.substr(at));
               step.status == DecodedUtf8::Status::Complete && step.character >= 0xA0) {
      out.append(text.substr(at, step.length));
      at += step.length;
    } else {
      // Only one byte is consumed, so decoding starts afresh at the next: C2 9B, the UTF-8 form of
      // U+009B, comes out as \xc2\x9b.
      appendHex(out, byte);
      ++at;
    }
  }
}

}  // namespace

std::string quoted(std::string_view value) {
  std::string out = "\"";
  appendEscaped(out, value, true);
  return out + "\"";
}

std::string escapedControls(std::string_view message) {
  std::string out;
  appendEscaped(out, message, false);
  return out;
}

}  // namespace console
