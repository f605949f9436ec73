#pragma once
// ICU's common library, loaded when an import first needs it rather than with the program:
// the interactive program never folds a header or looks up a country, and should not pay at
// each start for mapping the library and its data. The C functions the import calls are
// looked up once, into one table; code that needs another function of ICU adds it below.

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <cstddef>
#include <string>

namespace bulk {

// Every ICU function the import calls (the headers give each its versioned name).
#define TAGWELL_ICU_FUNCTIONS(X) \
  X(u_strFromUTF8WithSub)        \
  X(u_strToUTF8)                 \
  X(u_strFoldCase)               \
  X(u_strToUpper)                \
  X(u_isalnum)                   \
  X(unorm2_getNFKDInstance)      \
  X(unorm2_normalize)            \
  X(uloc_getDisplayCountry)      \
  X(uloc_countAvailable)         \
  X(uloc_getAvailable)           \
  X(uloc_getCountry)

struct IcuLibrary {
#define TAGWELL_ICU_POINTER(name) decltype(&::name) name = nullptr;
  TAGWELL_ICU_FUNCTIONS(TAGWELL_ICU_POINTER)
#undef TAGWELL_ICU_POINTER
};

#define TAGWELL_ICU_TEXT2(x) #x
#define TAGWELL_ICU_TEXT(x) TAGWELL_ICU_TEXT2(x)
// The library of the ICU the program was built with: Debian 12's libicu72.
inline constexpr const char* kIcuLibraryName = "libicuuc.so." TAGWELL_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);

// Finds ICU the first time it is asked for, and the same table after that. Nothing, with
// `error` set to a one-line reason, when the library cannot be loaded or lacks a function.
const IcuLibrary* icuLibrary(std::string& error);

// The library loaded from then on: kIcuLibraryName unless another is named, as the tests of
// the import without ICU name one that does not exist. Each name is loaded at most once.
void useIcuLibrary(const std::string& name);

// What was read otherwise for want of ICU, on this thread: each text that is not ASCII folded
// or put in capitals, and each country's name not known without ICU's names, counts one. The
// import compares the count before and after each row.
std::size_t readsWithoutIcu();
void countReadWithoutIcu();

// What the program reads of its own (not a row's) in this scope is not counted.
class UncountedReads {
 public:
  UncountedReads() : before_(readsWithoutIcu()) {}
  ~UncountedReads();
  UncountedReads(const UncountedReads&) = delete;
  UncountedReads& operator=(const UncountedReads&) = delete;

 private:
  std::size_t before_;
};

// What the import warns of when a row was read without ICU.
inline constexpr const char* kWithoutIcu = "country names in other languages are not recognised: libicu is missing";

}  // namespace bulk
