#include "console/ports/cups_library.h"

#include "system/shared_library.h"

namespace console {

std::unique_ptr<const CupsLibrary> loadCupsLibrary(const char* name, std::string& error) {
  // Never closed: libcups keeps threads and handlers of its own.
  void* handle = host::openLibrary(name, error);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<CupsLibrary>();
#define TAGWELL_CUPS_LOOKUP(function)                                       \
  if (!host::findFunction(handle, #function, library->function)) {          \
    error = std::string(name) + " has no " #function ": it is too old";     \
    return nullptr;                                                         \
  }
  TAGWELL_CUPS_FUNCTIONS(TAGWELL_CUPS_LOOKUP)
#undef TAGWELL_CUPS_LOOKUP
  return library;
}

const CupsLibrary* cupsLibrary(std::string& error) {
  return host::loadedOnce(&loadCupsLibrary, kCupsLibraryName, error);
}

std::string lastCupsError(const CupsLibrary& cups) {
  const char* text = cups.cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "no reason given";
}

// Whether the queue is there and prints now. A stopped queue would take the job and hold it
// without a word, which at a printer is a printer that does not answer; one that does not
// accept jobs would refuse it. The printer attributes are asked for on the job's own
// connection, so that the port's time-out bounds the wait (cupsGetNamedDest would go on to
// look for the queue elsewhere, with libcups's own long time-outs).
std::string whyQueueDoesNotPrint(const CupsLibrary& cups, http_t* http, const std::string& queue) {
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(), "/printers/%s",
                   queue.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs"};
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
  ipp_t* response = cups.cupsDoRequest(http, request, "/");
  const std::string named = "the CUPS queue " + queue;
  std::string why;
  if (response == nullptr) {
    why = "the CUPS server did not say how " + named + " is: " + lastCupsError(cups);
  } else if (cups.ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
    why = named + " does not exist";
  } else if (cups.ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    why = "the CUPS server would not say how " + named + " is: " + lastCupsError(cups);
  } else {
    ipp_attribute_t* state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* accepting = cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting != nullptr && cups.ippGetBoolean(accepting, 0) == 0) {
      why = named + " refuses jobs (cupsaccept " + queue + " lets it take them)";
    } else if (state != nullptr && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
      why = named + " is stopped (cupsenable " + queue + " starts it)";
    }
  }
  cups.ippDelete(response);
  return why;
}

}  // namespace console
