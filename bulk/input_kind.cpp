#include "bulk/input_kind.h"

#include "bulk/csv/header_words.h"
#include "bulk/ldif/ldif_reader.h"
#include "bulk/vcard/vcard_reader.h"

namespace bulk {

namespace {

// Whether the bytes hold `sign` at `offset`.
template <std::size_t Offset, std::size_t N>
bool signAt(std::string_view bytes, const char (&sign)[N]) {
  return bytes.size() >= Offset + N - 1 && bytes.substr(Offset, N - 1) == std::string_view(sign, N - 1);
}

// Text that starts with `word` (after a UTF-8 byte-order mark and blank lines), in any case.
bool startsWithWord(std::string_view bytes, std::string_view word) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() &&
         (bytes.front() == ' ' || bytes.front() == '\t' || bytes.front() == '\r' || bytes.front() == '\n')) {
    bytes.remove_prefix(1);
  }
  if (bytes.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = bytes[i] >= 'a' && bytes[i] <= 'z' ? static_cast<char>(bytes[i] - 'a' + 'A') : bytes[i];
    if (c != word[i]) return false;
  }
  return true;
}

// Each kind by the signs of its first bytes, and by its name's extensions (separated by "|")
// where the bytes do not tell; the first kind whose bytes match is the input's, else the first
// whose extension does, else CSV. `listed` is what --formats says of a kind the import reads.
struct KindRule {
  InputKind kind;
  const char* what;
  bool (*starts)(std::string_view bytes);
  const char* extensions;
  const char* listed;
};
constexpr KindRule kKinds[] = {
    {InputKind::VCard, "vCards", startsWithVCard, "vcf|vcard",
     "vCard 2.1, 3.0 and 4.0 (.vcf), as phones and address books export them (Android, iCloud, "
     "Nextcloud, Outlook, Thunderbird), in their character sets"},
    {InputKind::Ldif, "LDIF records", startsWithLdif, "ldif|ldi",
     "LDIF (.ldif), as Thunderbird and directory servers export address books: base64 values, folded lines, "
     "Thunderbird's home and work address attributes"},
    {InputKind::ZipWorkbook, "a workbook",
     [](std::string_view b) { return signAt<0>(b, "PK\x03\x04") || signAt<0>(b, "PK\x05\x06"); }, nullptr,
     "Excel workbooks (.xlsx) and OpenDocument spreadsheets (.ods): the first sheet, or the one --sheet names, "
     "its cells as the sheet shows them"},
    {InputKind::Xls, "an Excel 97-2003 workbook",
     [](std::string_view b) { return signAt<0>(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }, nullptr,
     "Excel 97-2003 workbooks (.xls), through libfreexl: numbers as General shows them"},
    {InputKind::NotAddresses, "a calendar (iCalendar)",
     [](std::string_view b) { return startsWithWord(b, "BEGIN:VCALENDAR"); }, "ics|ifb", nullptr},
    {InputKind::NotAddresses, "a PDF document", [](std::string_view b) { return signAt<0>(b, "%PDF-"); }, "pdf",
     nullptr},
    {InputKind::NotAddresses, "a PNG image", [](std::string_view b) { return signAt<0>(b, "\x89PNG\r\n\x1A\n"); },
     nullptr, nullptr},
    {InputKind::NotAddresses, "a JPEG image", [](std::string_view b) { return signAt<0>(b, "\xFF\xD8\xFF"); }, nullptr,
     nullptr},
    {InputKind::NotAddresses, "a GIF image",
     [](std::string_view b) { return signAt<0>(b, "GIF87a") || signAt<0>(b, "GIF89a"); }, nullptr, nullptr},
    {InputKind::NotAddresses, "a gzip archive", [](std::string_view b) { return signAt<0>(b, "\x1F\x8B"); }, nullptr,
     nullptr},
    {InputKind::NotAddresses, "a bzip2 archive",
     [](std::string_view b) { return signAt<0>(b, "BZh") && signAt<4>(b, "1AY&SY"); }, nullptr, nullptr},
    {InputKind::NotAddresses, "an xz archive",
     [](std::string_view b) {
       return signAt<0>(b,
                        "\xFD"
                        "7zXZ");
     },
     nullptr, nullptr},
    {InputKind::NotAddresses, "a Zstandard archive",
     [](std::string_view b) { return signAt<0>(b, "\x28\xB5\x2F\xFD"); }, nullptr, nullptr},
    {InputKind::NotAddresses, "a 7z archive", [](std::string_view b) { return signAt<0>(b, "7z\xBC\xAF\x27\x1C"); },
     nullptr, nullptr},
    {InputKind::NotAddresses, "a RAR archive", [](std::string_view b) { return signAt<0>(b, "Rar!\x1A\x07"); }, nullptr,
     nullptr},
    {InputKind::NotAddresses, "a tar archive", [](std::string_view b) { return signAt<257>(b, "ustar"); }, nullptr,
     nullptr},
};

// The extension of the last part of a path, in lower case; empty for none.
std::string extensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
  std::string extension;
  for (const char c : path.substr(dot + 1)) extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

bool hasExtension(const KindRule& rule, std::string_view extension) {
  if (!rule.extensions || extension.empty()) return false;
  std::string_view rest = rule.extensions;
  for (;;) {
    const std::size_t bar = rest.find('|');
    if (rest.substr(0, bar) == extension) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

// The text as lines of at most 79 columns broken at blanks, the first starting with `first`,
// the others with `rest`.
std::string wrapped(std::string_view text, std::string_view first, std::string_view rest) {
  constexpr std::size_t kWidth = 79;
  std::string out;
  std::string line(first);
  std::size_t words = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    if (words > 0 && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.assign(rest);
      words = 0;
    }
    line += (words++ > 0 ? " " : "") + std::string(word);
  }
  return out + line + "\n";
}

}  // namespace

KindOfInput kindOfInput(std::string_view path, std::string_view firstBytes) {
  for (const KindRule& rule : kKinds) {
    if (rule.starts && rule.starts(firstBytes)) return {rule.kind, rule.what};
  }
  const std::string extension = extensionOf(path);
  for (const KindRule& rule : kKinds) {
    if (hasExtension(rule, extension)) return {rule.kind, rule.what};
  }
  return {InputKind::Csv, "CSV"};
}

bool namesVCardFile(std::string_view path) {
  const std::string extension = extensionOf(path);
  for (const KindRule& rule : kKinds) {
    if (rule.kind == InputKind::VCard && hasExtension(rule, extension)) return true;
  }
  return false;
}

std::string formatsList() {
  std::string text = "tagwell import reads these address lists, told by their first bytes:\n";
  text += wrapped(
      "CSV and tab-separated text in any encoding (UTF-8, UTF-16, Windows-1252 ...), its columns known "
      "by the words of its header; the layouts it knows:",
      "- ", "  ");
  for (const char* layout : csvLayouts()) text += wrapped(layout, "    ", "      ");
  for (const KindRule& rule : kKinds) {
    if (rule.listed) text += wrapped(rule.listed, "- ", "  ");
  }
  std::string others = "Named as what they are, and not read:";
  const char* separator = " ";
  for (const KindRule& rule : kKinds) {
    if (rule.kind != InputKind::NotAddresses) continue;
    others += separator + std::string(rule.what);
    separator = ", ";
  }
  return text + wrapped(others + ".", "", "");
}

}  // namespace bulk
