#pragma once
// A part of a workbook read as XML through expat, streamed: each piece inflated is parsed as it
// comes, and the handler is told of each element and its text by the element's local name (its
// namespace prefix, whichever the writer chose, left out).

#include <exception>
#include <string>
#include <string_view>

#include "bulk/sheet/zip_archive.h"

struct XML_ParserStruct;

namespace sheet {

struct ExpatLibrary;

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attributes`: name and value after each other, ending in a null, the names local.
  virtual void start(std::string_view name, const char** attributes) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view text) = 0;
};

// The value of the attribute of local name `name`, or null.
const char* attribute(const char** attributes, std::string_view name);

class XmlStream {
 public:
  XmlStream(ZipArchive::Part part, XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the next piece of the part; false once the part has ended. Raises SheetError for
  // XML that is broken, naming the part and the line.
  bool feed();
  // Parses what is left of the part.
  void feedAll() {
    while (feed()) {
    }
  }

 private:
  // A handler's failure is kept and the parser stopped, so that it is raised past expat's C
  // frames only once XML_Parse has returned.
  template <typename F>
  void handle(F f) {
    if (failure_) return;
    try {
      f(handler_);
    } catch (...) {
      failure_ = std::current_exception();
      stop();
    }
  }
  void stop();

  const ExpatLibrary& expat_;
  ZipArchive::Part part_;
  XmlHandler& handler_;
  XML_ParserStruct* parser_;
  bool ended_ = false;
  std::exception_ptr failure_;
};

}  // namespace sheet
