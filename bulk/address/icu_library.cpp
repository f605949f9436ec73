#include "bulk/address/icu_library.h"

#include <map>
#include <memory>
#include <mutex>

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

struct Loaded {
  std::string error;
  std::unique_ptr<const IcuLibrary> library;
};

// The library named, and every library loaded by name; the import's threads ask at once.
struct Libraries {
  std::mutex guard;
  // The name is kept as the pointer to the program's own string, not copied into a string the
  // compiler may build from immediates: the package's build reads the library's name among the
  // program's strings to name the package it needs.
  const char* name = kIcuLibraryName;
  std::string chosen;  // a name given by useIcuLibrary, which `name` then points to
  std::map<std::string, Loaded> loaded;
};

Libraries& libraries() {
  static Libraries all;
  return all;
}

thread_local std::size_t readWithoutIcu = 0;

}  // namespace

const IcuLibrary* icuLibrary(std::string& error) {
  Libraries& all = libraries();
  const std::lock_guard<std::mutex> lock(all.guard);
  auto found = all.loaded.find(all.name);
  if (found == all.loaded.end()) {
    Loaded result;
    result.library = loadIcuLibrary(all.name, result.error);
    found = all.loaded.emplace(all.name, std::move(result)).first;
  }
  error = found->second.error;
  return found->second.library.get();
}

void useIcuLibrary(const std::string& name) {
  Libraries& all = libraries();
  const std::lock_guard<std::mutex> lock(all.guard);
  all.chosen = name;
  all.name = all.chosen.c_str();
}

std::size_t readsWithoutIcu() { return readWithoutIcu; }

void countReadWithoutIcu() { ++readWithoutIcu; }

UncountedReads::~UncountedReads() { readWithoutIcu = before_; }

}  // namespace bulk
