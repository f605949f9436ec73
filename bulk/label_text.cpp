#include "bulk/label_text.h"

#include <iconv.h>
#include <locale.h>

#include <cstdio>
#include <mutex>

#include "console/code_page.h"
#include "console/quoted.h"

namespace bulk {

namespace {

constexpr std::size_t kTabStop = 8;

std::string codePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The character as a message shows it: itself where it shows as one, and its code point.
std::string shown(char32_t c) {
  if (c < 0xA0) return codePoint(c);
  std::string character;
  console::appendUtf8(character, c);
  return console::quoted(character) + " (" + codePoint(c) + ")";
}

// iconv's transliteration follows the LC_CTYPE of the thread; C.UTF-8 (which every glibc
// system has) holds the tables for Latin letters, quotes, dashes and currency signs.
class Transliteration {
 public:
  Transliteration() {
    utf8Locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t before = utf8Locale_ ? uselocale(utf8Locale_) : static_cast<locale_t>(nullptr);
    cd_ = iconv_open("ASCII//TRANSLIT", "UTF-8");
    if (before) uselocale(before);
  }

  std::string closest(char32_t c) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in;
    console::appendUtf8(in, c);
    char out[32];
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out;
    std::size_t toLeft = sizeof out;
    const locale_t before = utf8Locale_ ? uselocale(utf8Locale_) : static_cast<locale_t>(nullptr);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(cd_, &from, &fromLeft, &to, &toLeft);
    if (before) uselocale(before);
    if (done == static_cast<std::size_t>(-1) || fromLeft != 0) return {};
    std::string result(out, static_cast<std::size_t>(to - out));
    // iconv writes "?" for a character it has no form for.
    if (result.empty() || result == "?") return {};
    for (const char b : result) {
      if (static_cast<unsigned char>(b) < 32 || static_cast<unsigned char>(b) > 126) return {};
    }
    return result;
  }

 private:
  locale_t utf8Locale_ = static_cast<locale_t>(nullptr);
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace

std::string closestForm(char32_t character) {
  static std::mutex guard;
  static Transliteration transliteration;
  const std::lock_guard<std::mutex> lock(guard);
  return transliteration.closest(character);
}

LabelText labelText(std::string_view utf8, bool transliterate, bool labelField) {
  LabelText result;
  console::Text& text = result.text;
  text.reserve(utf8.size());
  auto fail = [&](TextProblem problem, std::string why) {
    result.problem = problem;
    result.why = std::move(why);
    return result;
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte >= 32 && byte < 127) {
      text += static_cast<char>(byte);
      ++at;
      continue;
    }
    const console::DecodedUtf8 decoded = console::decodeUtf8(utf8.substr(at));
    if (decoded.status != console::DecodedUtf8::Status::Complete) return fail(TextProblem::NotUtf8, "is not UTF-8");
    at += decoded.length;
    const char32_t c = decoded.character;
    if (labelField && c < 128) {
      text += static_cast<char>(c);
      continue;
    }
    if (c == '\t') {
      text.append(kTabStop - text.size() % kTabStop, ' ');
      continue;
    }
    if (c == '\r' || c == '\n') return fail(TextProblem::LineBreak, "holds a line break");
    if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) {
      return fail(TextProblem::ControlCharacter, "holds the control character " + codePoint(c));
    }
    if (const std::optional<std::uint8_t> code = console::fromUnicode(c)) {
      text += static_cast<char>(*code);
      continue;
    }
    if (!transliterate) {
      return fail(TextProblem::OutsideCodePage,
                  "holds " + shown(c) +
                      ", which the PC character set lacks; without --strict its closest form is written");
    }
    const std::string closest = closestForm(c);
    if (closest.empty()) {
      return fail(TextProblem::NoCloseForm,
                  "holds " + shown(c) + ", which the PC character set lacks and has no close form of");
    }
    text += closest;
    result.transliterated = true;
  }
  return result;
}

}  // namespace bulk
