#include "bulk/sheet/sheet_libraries.h"

#include <memory>
#include <string>

#include "bulk/sheet/sheet_reader.h"
#include "system/shared_library.h"

namespace sheet {

namespace {

// Each table's functions looked up in the library opened; the name of the first missing, or
// null when none is.
#define TAGWELL_SHEET_LOOKUP(function) \
  if (!host::findFunction(handle, #function, table.function)) return #function;
const char* lookUp(void* handle, ZipLibrary& table) {
  TAGWELL_ZIP_FUNCTIONS(TAGWELL_SHEET_LOOKUP)
  return nullptr;
}
const char* lookUp(void* handle, ExpatLibrary& table) {
  TAGWELL_EXPAT_FUNCTIONS(TAGWELL_SHEET_LOOKUP)
  return nullptr;
}
const char* lookUp(void* handle, FreexlLibrary& table) {
  TAGWELL_FREEXL_FUNCTIONS(TAGWELL_SHEET_LOOKUP)
  return nullptr;
}
#undef TAGWELL_SHEET_LOOKUP

// Never closed: a library loaded stays for the rest of the run.
template <typename Table>
std::unique_ptr<const Table> load(const char* name, std::string& error) {
  void* handle = host::openLibrary(name, error);
  if (handle == nullptr) return nullptr;
  auto table = std::make_unique<Table>();
  if (const char* missing = lookUp(handle, *table)) {
    error = std::string(name) + " has no " + missing + ": it is too old";
    return nullptr;
  }
  return table;
}

template <typename Table>
const Table& loaded(std::unique_ptr<const Table> (*load)(const char*, std::string&), const char* name) {
  std::string error;
  const Table* table = host::loadedOnce(load, name, error);
  if (!table) throw SheetError(0, "it cannot be read: " + error);
  return *table;
}

}  // namespace

const ZipLibrary& zipLibrary() { return loaded(&load<ZipLibrary>, kZipLibraryName); }
const ExpatLibrary& expatLibrary() { return loaded(&load<ExpatLibrary>, kExpatLibraryName); }
const FreexlLibrary& freexlLibrary() { return loaded(&load<FreexlLibrary>, kFreexlLibraryName); }

}  // namespace sheet
