#include "bulk/label_names.h"

#include <algorithm>

#include "bulk/label_text.h"
#include "bulk/address/text_folding.h"
#include "console/code_page.h"
#include "console/disk.h"
#include "console/disk_name.h"
#include "console/quoted.h"
#include "console/run_error.h"

namespace bulk {

namespace {

using console::DiskName;
using console::Text;

constexpr std::size_t kNameLength = DiskName::kNameSize;

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

NamedArgument labelNamedByArgument(std::string_view argument) {
  const console::Utf8Conversion bytes = console::fromUtf8(argument);
  if (!bytes.ok()) {
    return {std::nullopt, console::quoted(argument) + " holds a character the PC character set lacks"};
  }
  std::optional<LabelName> name = labelNamed(bytes.text);
  if (!name) {
    return {std::nullopt, console::quoted(argument) +
                              " is not a label file name (NAME.TGW, at most eight characters before the "
                              "dot, in the current directory)"};
  }
  return {std::move(name), {}};
}

Text nameFromAddressee(std::string_view addressee) {
  // The letters folded (ü to u, ß to ss); a letter with no decomposition (ł) by its closest
  // form.
  std::string letters;
  const std::string folded = foldedWord(addressee);
  for (std::size_t at = 0; at < folded.size() && letters.size() < kNameLength;) {
    const console::DecodedUtf8 decoded = console::decodeUtf8(std::string_view(folded).substr(at));
    at += decoded.length;
    if (decoded.status != console::DecodedUtf8::Status::Complete) continue;
    if (decoded.character < 0x80) {
      letters += static_cast<char>(decoded.character);
    } else {
      letters += closestForm(decoded.character);
    }
  }
  Text name;
  for (const char c : letters) {
    if (name.size() == kNameLength) break;
    if (isAsciiLetterOrDigit(c)) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name.empty() ? Text("LABEL") : name;
}

NameChooser::NameChooser(std::set<std::string> existing, std::set<std::string> notFiles, bool replace)
    : existing_(std::move(existing)), notFiles_(std::move(notFiles)), replace_(replace) {}

bool NameChooser::taken(const std::string& host) const {
  return given_.count(host) != 0 || (existing_.count(host) != 0 && (!replace_ || notFiles_.count(host) != 0));
}

bool NameChooser::freeForVariant(const std::string& host) const {
  if (given_.count(host) != 0) return false;
  return replace_ ? notFiles_.count(host) == 0 : existing_.count(host) == 0;
}

std::optional<LabelName> NameChooser::freeVariant(const Text& stem) {
  // The variants with d digits are the first 8 - d bytes of the name and a number. Names with
  // the same first bytes share those variants, so the count of the ones already tried is kept
  // by those bytes and d: every variant below it is taken for good (names given stay given,
  // and a name a variant may not take at the start it may never take).
  std::size_t lowest = 2;
  for (std::size_t digits = 1; digits < kNameLength; ++digits) {
    const std::size_t end = digits == 1 ? 10 : lowest * 10;
    const Text prefix = stem.substr(0, kNameLength - digits);
    std::size_t& next = nextNumber_.try_emplace({prefix, digits}, lowest).first->second;
    for (; next < end; ++next) {
      std::optional<LabelName> candidate = labelNamed(prefix + std::to_string(next));
      if (candidate && freeForVariant(candidate->host)) {
        ++next;
        return candidate;
      }
    }
    lowest = end;
  }
  return std::nullopt;
}

std::optional<NameChooser::Choice> NameChooser::choose(const LabelName& wanted) {
  Choice choice{wanted};
  if (taken(wanted.host)) {
    std::optional<LabelName> variant = freeVariant(wanted.typed);
    if (!variant) return std::nullopt;
    choice.name = std::move(*variant);
    choice.variant = true;
    choice.passesOver = replace_ && given_.count(wanted.host) == 0 && notFiles_.count(wanted.host) != 0;
  }
  choice.replaces = existing_.count(choice.name.host) != 0;
  given_.insert(choice.name.host);
  return choice;
}

std::optional<NameChooser::Choice> NameChooser::passOver(const LabelName& wanted, const std::string& host) {
  notFiles_.insert(host);
  std::optional<Choice> choice = choose(wanted);
  if (choice) choice->passesOver = true;
  return choice;
}

}  // namespace bulk
