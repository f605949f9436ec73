// Which kind of workbook a ZIP archive is, by what it holds: an OpenDocument spreadsheet by its
// mimetype part, an Excel workbook by its package's relations or its xl/workbook.xml.

#include <string_view>

#include "bulk/sheet/workbook_readers.h"
#include "bulk/sheet/zip_archive.h"

namespace sheet {

namespace {

constexpr const char* kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kOpenDocumentMimeTypes = "application/vnd.oasis.opendocument.";

// The other Office documents, by the main part each holds.
struct OtherDocument {
  const char* part;
  const char* what;
};
constexpr OtherDocument kOtherDocuments[] = {
    {"word/document.xml", "a Word document"},
    {"ppt/presentation.xml", "a PowerPoint presentation"},
};

std::unique_ptr<SheetReader> openArchive(ZipArchive archive, const std::optional<std::string>& sheetName,
                                         const RowLimits& limits) {
  if (archive.has("mimetype")) {
    const std::string type = partStart(archive, "mimetype", 128);
    // A template of a spreadsheet (.ots) is read as one.
    if (type.starts_with(kOdsMimeType)) return openOds(std::move(archive), sheetName, limits);
    if (type.starts_with(kOpenDocumentMimeTypes)) {
      throw SheetError(0, "an OpenDocument file of another kind (" + type.substr(kOpenDocumentMimeTypes.size()) +
                              "), not a spreadsheet nor an address list");
    }
  }
  if (archive.has("xl/workbook.xml")) return openXlsx(std::move(archive), sheetName, limits);
  for (const OtherDocument& other : kOtherDocuments) {
    if (archive.has(other.part))
      throw SheetError(0, std::string(other.what) + ", not a spreadsheet nor an address list");
  }
  // A workbook whose main part has another name is found through the package's relations.
  if (archive.has("[Content_Types].xml") && !archive.has("mimetype")) {
    return openXlsx(std::move(archive), sheetName, limits);
  }
  throw SheetError(0, "a ZIP archive that holds no spreadsheet (.xlsx or .ods), not an address list");
}

}  // namespace

const char* workbookKindName(WorkbookKind kind) {
  switch (kind) {
    case WorkbookKind::Xlsx:
      return "an Excel workbook (.xlsx)";
    case WorkbookKind::Ods:
      return "an OpenDocument spreadsheet (.ods)";
    case WorkbookKind::Xls:
      return "an Excel 97-2003 workbook (.xls)";
  }
  return "";
}

SheetError noSheetNamed(const std::string& wanted, const std::vector<std::string>& sheets) {
  std::string text = "it has no sheet \"" + wanted + "\"; its sheets are ";
  for (std::size_t i = 0; i < sheets.size(); ++i) text += (i ? ", \"" : "\"") + sheets[i] + "\"";
  if (sheets.empty()) text = "it has no sheet \"" + wanted + "\", nor any other";
  return SheetError(0, text);
}

std::unique_ptr<SheetReader> openZipWorkbook(const std::string& path, const std::optional<std::string>& sheetName,
                                             const RowLimits& limits) {
  return openArchive(ZipArchive::openFile(path, kLargestPart), sheetName, limits);
}

std::unique_ptr<SheetReader> openZipWorkbookBytes(std::string_view bytes, const std::optional<std::string>& sheetName,
                                                  const RowLimits& limits, std::uint64_t largestPart) {
  return openArchive(ZipArchive::openBytes(bytes, largestPart), sheetName, limits);
}

}  // namespace sheet
