#include "bulk/address/text_folding.h"

#include <vector>

#include "bulk/address/icu_library.h"

namespace bulk {

namespace {

bool plainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ICU for a text that is not plain ASCII; nothing for one that is, and where ICU is missing,
// which the text counts as read without it.
const IcuLibrary* icuFor(std::string_view text) {
  if (plainAscii(text)) return nullptr;
  std::string error;
  const IcuLibrary* library = icuLibrary(error);
  if (library == nullptr) countReadWithoutIcu();
  return library;
}

// UTF-8 as UTF-16, bytes that are not UTF-8 replaced.
std::vector<UChar> utf16(const IcuLibrary& icu, std::string_view utf8) {
  std::vector<UChar> out(utf8.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  icu.u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                           static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string utf8(const IcuLibrary& icu, const std::vector<UChar>& text) {
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  icu.u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// A function of ICU that writes into a buffer of UTF-16, given room enough for the text's
// growth (a folded or upper-case text is at most three times as long).
template <typename F>
std::vector<UChar> transformed(const std::vector<UChar>& text, F f) {
  std::vector<UChar> out(text.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = f(out.data(), static_cast<int32_t>(out.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string asciiFolded(std::string_view text, bool capitals) {
  std::string word;
  for (const char c : text) {
    if (capitals) {
      word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    } else if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    }
  }
  return word;
}

}  // namespace

std::string foldedWord(std::string_view text) {
  // Most headers are ASCII: folded without ICU; and so is every text when ICU is missing.
  const IcuLibrary* library = icuFor(text);
  if (library == nullptr) return asciiFolded(text, false);
  const std::vector<UChar> source = utf16(*library, text);
  const std::vector<UChar> folded = transformed(source, [&](UChar* out, int32_t room, UErrorCode* status) {
    return library->u_strFoldCase(out, room, source.data(), static_cast<int32_t>(source.size()), U_FOLD_CASE_DEFAULT,
                                  status);
  });
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* decomposition = library->unorm2_getNFKDInstance(&status);
  if (U_FAILURE(status)) return asciiFolded(text, false);
  const std::vector<UChar> decomposed = transformed(folded, [&](UChar* out, int32_t room, UErrorCode* error) {
    return library->unorm2_normalize(decomposition, folded.data(), static_cast<int32_t>(folded.size()), out, room,
                                     error);
  });
  // The letters and digits, their accents (marks of their own once decomposed) left out.
  std::vector<UChar> kept;
  for (std::size_t i = 0; i < decomposed.size();) {
    UChar32 c = 0;
    U16_NEXT(decomposed.data(), i, decomposed.size(), c);
    if (!library->u_isalnum(c)) continue;
    if (U_IS_BMP(c)) {
      kept.push_back(static_cast<UChar>(c));
    } else {
      kept.push_back(U16_LEAD(c));
      kept.push_back(U16_TRAIL(c));
    }
  }
  return utf8(*library, kept);
}

std::string inCapitals(std::string_view text) {
  const IcuLibrary* library = icuFor(text);
  if (library == nullptr) return asciiFolded(text, true);
  const std::vector<UChar> source = utf16(*library, text);
  return utf8(*library, transformed(source, [&](UChar* out, int32_t room, UErrorCode* status) {
                return library->u_strToUpper(out, room, source.data(), static_cast<int32_t>(source.size()), "", status);
              }));
}

}  // namespace bulk
