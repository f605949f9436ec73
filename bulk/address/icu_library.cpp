#include "bulk/address/icu_library.h"

#include <dlfcn.h>

#include <memory>

namespace bulk {

namespace {

std::unique_ptr<const IcuLibrary> loadIcuLibrary(const char* name, std::string& error) {
  error.clear();
  // Never closed: ICU keeps its data and caches for the rest of the run.
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = std::string(name) + " cannot be loaded (" + (why != nullptr ? why : "not found") + ")";
    return nullptr;
  }
  auto library = std::make_unique<IcuLibrary>();
#define TAGWELL_ICU_LOOKUP(function)                                                                            \
  library->function = reinterpret_cast<decltype(library->function)>(::dlsym(handle, TAGWELL_ICU_TEXT(function))); \
  if (library->function == nullptr) {                                                                           \
    error = std::string(name) + " has no " TAGWELL_ICU_TEXT(function);                                          \
    return nullptr;                                                                                             \
  }
  TAGWELL_ICU_FUNCTIONS(TAGWELL_ICU_LOOKUP)
#undef TAGWELL_ICU_LOOKUP
  return library;
}

}  // namespace

const IcuLibrary* icuLibrary(std::string& error) {
  struct Loaded {
    std::string error;
    std::unique_ptr<const IcuLibrary> library;
  };
  static const Loaded loaded = [] {
    Loaded result;
    result.library = loadIcuLibrary(kIcuLibraryName, result.error);
    return result;
  }();
  error = loaded.error;
  return loaded.library.get();
}

}  // namespace bulk
