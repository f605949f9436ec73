#pragma once
// What kind of file an import is given, told in one place from its first bytes, and from its
// name where the bytes do not tell: the address lists it reads (CSV, vCards, LDIF, workbooks) and the
// files people pick by mistake (a calendar, a PDF, an archive, an image), which are named as
// what they are instead of being read as a CSV file without a header.

#include <cstdint>
#include <string>
#include <string_view>

namespace bulk {

enum class InputKind : std::uint8_t {
  Csv,  // CSV or tab-separated text, the kind of any file no sign tells
  VCard,
  Ldif,
  ZipWorkbook,   // a ZIP archive: an .xlsx or .ods workbook, which its reader tells by what it holds
  Xls,           // a compound Office file: an .xls workbook, which libfreexl tells
  NotAddresses,  // a kind of file that holds no address list
};

inline bool isWorkbook(InputKind kind) { return kind == InputKind::ZipWorkbook || kind == InputKind::Xls; }

struct KindOfInput {
  InputKind kind = InputKind::Csv;
  std::string_view what;  // as messages name it: "a PDF document"
};

// The kind of the input named `path` (as given, "-" for standard input) starting with
// `firstBytes`.
KindOfInput kindOfInput(std::string_view path, std::string_view firstBytes);

// Whether a file's name says it holds vCards: the extension .vcf or .vcard, in any case.
bool namesVCardFile(std::string_view path);

// The sources the import reads, as `tagwell import --formats` lists them: each kind of file,
// and the layouts of CSV files it knows by their header.
std::string formatsList();

}  // namespace bulk
