#pragma once
// The libraries that read workbooks (libzip, expat, libfreexl), loaded when an import first
// reads a workbook rather than with the program: the interactive program never opens one, and
// should not pay at each start for mapping them and what they link (libzip's compression and
// crypto libraries). The C functions the readers call are looked up once, into one table per
// library; code that needs another function adds it below.

#include <expat.h>
#include <freexl.h>
#include <zip.h>

namespace sheet {

#define TAGWELL_ZIP_FUNCTIONS(X) \
  X(zip_open)                    \
  X(zip_open_from_source)        \
  X(zip_source_buffer_create)    \
  X(zip_source_free)             \
  X(zip_discard)                 \
  X(zip_name_locate)             \
  X(zip_stat_init)               \
  X(zip_stat_index)              \
  X(zip_fopen_index)             \
  X(zip_fread)                   \
  X(zip_fclose)                  \
  X(zip_strerror)                \
  X(zip_file_strerror)           \
  X(zip_error_init)              \
  X(zip_error_init_with_code)    \
  X(zip_error_strerror)          \
  X(zip_error_fini)

#define TAGWELL_EXPAT_FUNCTIONS(X) \
  X(XML_ParserCreateNS)            \
  X(XML_ParserFree)                \
  X(XML_SetUserData)               \
  X(XML_SetElementHandler)         \
  X(XML_SetCharacterDataHandler)   \
  X(XML_Parse)                     \
  X(XML_StopParser)                \
  X(XML_GetErrorCode)              \
  X(XML_ErrorString)               \
  X(XML_GetCurrentLineNumber)

#define TAGWELL_FREEXL_FUNCTIONS(X) \
  X(freexl_open)                    \
  X(freexl_close)                   \
  X(freexl_get_info)                \
  X(freexl_get_worksheet_name)      \
  X(freexl_select_active_worksheet) \
  X(freexl_worksheet_dimensions)    \
  X(freexl_get_cell_value)

#define TAGWELL_SHEET_POINTER(name) decltype(&::name) name = nullptr;
struct ZipLibrary {
  TAGWELL_ZIP_FUNCTIONS(TAGWELL_SHEET_POINTER)
};
struct ExpatLibrary {
  TAGWELL_EXPAT_FUNCTIONS(TAGWELL_SHEET_POINTER)
};
struct FreexlLibrary {
  TAGWELL_FREEXL_FUNCTIONS(TAGWELL_SHEET_POINTER)
};
#undef TAGWELL_SHEET_POINTER

// The libraries the program was built against, by the names their files give them (the build
// reads them from the libraries themselves).
inline constexpr const char* kZipLibraryName = TAGWELL_ZIP_LIBRARY;
inline constexpr const char* kExpatLibraryName = TAGWELL_EXPAT_LIBRARY;
inline constexpr const char* kFreexlLibraryName = TAGWELL_FREEXL_LIBRARY;

// Each library's table, loaded the first time it is asked for; raises SheetError ("libzip.so.4
// cannot be loaded (why)") when the library cannot be loaded or lacks a function.
const ZipLibrary& zipLibrary();
const ExpatLibrary& expatLibrary();
const FreexlLibrary& freexlLibrary();

}  // namespace sheet
