#include "bulk/sheet/sheet_libraries.h"

#include <memory>
#include <string>

#include "bulk/sheet/sheet_reader.h"
#include "system/shared_library.h"

namespace sheet {

namespace {

#define TAGWELL_SHEET_LOOKUP(function)                                  \
  if (!host::findFunction(handle, #function, library->function)) {      \
    error = std::string(name) + " has no " #function ": it is too old"; \
    return nullptr;                                                     \
  }

// Never closed: a library loaded stays for the rest of the run.
std::unique_ptr<const ZipLibrary> loadZip(const char* name, std::string& error) {
  void* handle = host::openLibrary(name, error);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<ZipLibrary>();
  TAGWELL_ZIP_FUNCTIONS(TAGWELL_SHEET_LOOKUP)
  return library;
}

std::unique_ptr<const ExpatLibrary> loadExpat(const char* name, std::string& error) {
  void* handle = host::openLibrary(name, error);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<ExpatLibrary>();
  TAGWELL_EXPAT_FUNCTIONS(TAGWELL_SHEET_LOOKUP)
  return library;
}

std::unique_ptr<const FreexlLibrary> loadFreexl(const char* name, std::string& error) {
  void* handle = host::openLibrary(name, error);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<FreexlLibrary>();
  TAGWELL_FREEXL_FUNCTIONS(TAGWELL_SHEET_LOOKUP)
  return library;
}

#undef TAGWELL_SHEET_LOOKUP

template <typename Table>
const Table& loaded(std::unique_ptr<const Table> (*load)(const char*, std::string&), const char* name) {
  std::string error;
  const Table* table = host::loadedOnce(load, name, error);
  if (!table) throw SheetError(0, "it cannot be read: " + error);
  return *table;
}

}  // namespace

const ZipLibrary& zipLibrary() { return loaded(&loadZip, kZipLibraryName); }
const ExpatLibrary& expatLibrary() { return loaded(&loadExpat, kExpatLibraryName); }
const FreexlLibrary& freexlLibrary() { return loaded(&loadFreexl, kFreexlLibraryName); }

}  // namespace sheet
