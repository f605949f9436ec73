#pragma once
// The import as it runs on a machine without ICU: for as long as one of these lives, the ICU
// loader is given a library name that does not exist.

#include "bulk/address/icu_library.h"

namespace bulk_testing {

class WithoutIcu {
 public:
  WithoutIcu() { bulk::useIcuLibrary("libicuuc-absent.so.0"); }
  ~WithoutIcu() { bulk::useIcuLibrary(bulk::kIcuLibraryName); }
  WithoutIcu(const WithoutIcu&) = delete;
  WithoutIcu& operator=(const WithoutIcu&) = delete;
};

}  // namespace bulk_testing
