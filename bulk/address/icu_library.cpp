#include "bulk/address/icu_library.h"

#include <memory>

#include "system/shared_library.h"

namespace bulk {

namespace {

std::unique_ptr<const IcuLibrary> loadIcuLibrary(const char* name, std::string& error) {
  // Never closed: ICU keeps its data and caches for the rest of the run.
  void* handle = host::openLibrary(name, error);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<IcuLibrary>();
#define TAGWELL_ICU_LOOKUP(function)                                                    \
  if (!host::findFunction(handle, TAGWELL_ICU_TEXT(function), library->function)) {     \
    error = std::string(name) + " has no " TAGWELL_ICU_TEXT(function);                  \
    return nullptr;                                                                     \
  }
  TAGWELL_ICU_FUNCTIONS(TAGWELL_ICU_LOOKUP)
#undef TAGWELL_ICU_LOOKUP
  return library;
}

}  // namespace

const IcuLibrary* icuLibrary(std::string& error) { return host::loadedOnce(&loadIcuLibrary, kIcuLibraryName, error); }

}  // namespace bulk
