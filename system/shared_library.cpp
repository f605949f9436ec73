#include "system/shared_library.h"

#include <dlfcn.h>

namespace host {

void* openLibrary(const char* name, std::string& error) {
  error.clear();
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = std::string(name) + " cannot be loaded (" + (why != nullptr ? why : "not found") + ")";
  }
  return handle;
}

void* findSymbol(void* library, const char* symbol) { return ::dlsym(library, symbol); }

}  // namespace host
