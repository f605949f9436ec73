#pragma once
// A shared library loaded when a part of the program first needs it rather than with the
// program (libcups for a CUPS port, ICU for an import), and its functions looked up by name.
// A library opened here stays loaded for the rest of the run: such libraries keep threads,
// handlers and caches of their own.

#include <memory>
#include <string>

namespace host {

// Opens the library of that name; nothing, with `error` set to "NAME cannot be loaded (why)",
// when it cannot be.
void* openLibrary(const char* name, std::string& error);

// The address of the symbol of that name in an opened library; nothing when it has none.
void* findSymbol(void* library, const char* symbol);

// Sets `function` to the library's function of that name, of the pointer's own type; false
// (and `function` null) when the library has none.
template <typename Pointer>
bool findFunction(void* library, const char* symbol, Pointer& function) {
  function = reinterpret_cast<Pointer>(findSymbol(library, symbol));
  return function != nullptr;
}

// The table of functions `load` makes of the library `name`, made on the first call and kept
// for the rest of the run; nothing, with `error` set to why, on every call when it could not
// be made. Each table type stands for one library.
template <typename Table>
const Table* loadedOnce(std::unique_ptr<const Table> (*load)(const char*, std::string&), const char* name,
                        std::string& error) {
  struct Loaded {
    std::string error;
    std::unique_ptr<const Table> table;
  };
  static const Loaded loaded = [&] {
    Loaded result;
    result.table = load(name, result.error);
    return result;
  }();
  error = loaded.error;
  return loaded.table.get();
}

}  // namespace host
