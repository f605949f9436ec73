#pragma once
// Texts compared as people mean them: a header "E-mail Address" is "e-mail address" and
// "EMAIL_ADDRESS"; "Straße" is "STRASSE"; "País" is "Pais". Through ICU's case folding and
// decomposition, so that every language's letters fold alike; where ICU is missing, only
// ASCII letters fold, and each text that is not ASCII counts as read without ICU.

#include <string>
#include <string_view>

namespace bulk {

// The letters and digits of a UTF-8 text, case folded and without accents; blanks and
// punctuation left out. Bytes that are not UTF-8 are left out too.
std::string foldedWord(std::string_view utf8);

// The text in capitals, by the rules of every language (ß becomes SS).
std::string inCapitals(std::string_view utf8);

}  // namespace bulk
