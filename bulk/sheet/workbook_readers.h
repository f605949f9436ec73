#pragma once
// The readers of each kind of ZIP workbook, chosen by openZipWorkbook from what the archive
// holds, and what they share.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bulk/sheet/sheet_reader.h"
#include "bulk/sheet/zip_archive.h"

namespace sheet {

std::unique_ptr<SheetReader> openXlsx(ZipArchive archive, const std::optional<std::string>& sheetName,
                                      const RowLimits& limits);
std::unique_ptr<SheetReader> openOds(ZipArchive archive, const std::optional<std::string>& sheetName,
                                     const RowLimits& limits);

// The refusal of a sheet name the workbook does not have, naming the sheets it has.
SheetError noSheetNamed(const std::string& wanted, const std::vector<std::string>& sheets);

}  // namespace sheet
