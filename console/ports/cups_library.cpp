#include "console/ports/cups_library.h"

#include <dlfcn.h>

namespace console {

std::unique_ptr<const CupsLibrary> loadCupsLibrary(const char* name, std::string& error) {
  error.clear();
  // Never closed: libcups keeps threads and handlers of its own.
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = std::string(name) + " cannot be loaded (" + (why != nullptr ? why : "not found") + ")";
    return nullptr;
  }
  auto library = std::make_unique<CupsLibrary>();
#define TAGWELL_CUPS_LOOKUP(function)                                                              \
  library->function = reinterpret_cast<decltype(library->function)>(::dlsym(handle, #function)); \
  if (library->function == nullptr) {                                                            \
    error = std::string(name) + " has no " #function ": it is too old";                          \
    return nullptr;                                                                              \
  }
  TAGWELL_CUPS_FUNCTIONS(TAGWELL_CUPS_LOOKUP)
#undef TAGWELL_CUPS_LOOKUP
  return library;
}

const CupsLibrary* cupsLibrary(std::string& error) {
  struct Loaded {
    std::string error;
    std::unique_ptr<const CupsLibrary> library;
  };
  static const Loaded loaded = [] {
    Loaded result;
    result.library = loadCupsLibrary(kCupsLibraryName, result.error);
    return result;
  }();
  error = loaded.error;
  return loaded.library.get();
}

}  // namespace console
