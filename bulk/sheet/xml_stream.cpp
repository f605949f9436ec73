#include "bulk/sheet/xml_stream.h"

#include <new>
#include <utility>
#include <vector>

#include "bulk/sheet/sheet_libraries.h"
#include "bulk/sheet/sheet_reader.h"

namespace sheet {

namespace {

// Expat gives names with a namespace as the namespace, this separator and the local name.
constexpr char kSeparator = '\x01';

std::string_view localName(const char* name) {
  const std::string_view whole = name;
  const std::size_t at = whole.rfind(kSeparator);
  return at == std::string_view::npos ? whole : whole.substr(at + 1);
}

}  // namespace

const char* attribute(const char** attributes, std::string_view name) {
  for (; attributes && *attributes; attributes += 2) {
    if (localName(attributes[0]) == name) return attributes[1];
  }
  return nullptr;
}

XmlStream::XmlStream(ZipArchive::Part part, XmlHandler& handler)
    : expat_(expatLibrary()),
      part_(std::move(part)),
      handler_(handler),
      parser_(expat_.XML_ParserCreateNS(nullptr, kSeparator)) {
  if (!parser_) throw std::bad_alloc();
  expat_.XML_SetUserData(parser_, this);
  expat_.XML_SetElementHandler(
      parser_,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<XmlStream*>(data)->handle([&](XmlHandler& h) { h.start(localName(name), attributes); });
      },
      [](void* data, const XML_Char* name) {
        static_cast<XmlStream*>(data)->handle([&](XmlHandler& h) { h.end(localName(name)); });
      });
  expat_.XML_SetCharacterDataHandler(parser_, [](void* data, const XML_Char* text, int length) {
    static_cast<XmlStream*>(data)->handle(
        [&](XmlHandler& h) { h.text(std::string_view(text, static_cast<std::size_t>(length))); });
  });
}

XmlStream::~XmlStream() { expat_.XML_ParserFree(parser_); }

void XmlStream::stop() { expat_.XML_StopParser(parser_, XML_FALSE); }

bool XmlStream::feed() {
  if (ended_) return false;
  const std::string_view piece = part_.next();
  ended_ = piece.empty();
  if (expat_.XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), ended_) != XML_STATUS_OK) {
    if (failure_) std::rethrow_exception(failure_);
    throw SheetError(0, "its part " + part_.name() + " is broken at line " +
                            std::to_string(expat_.XML_GetCurrentLineNumber(parser_)) + " (" +
                            expat_.XML_ErrorString(expat_.XML_GetErrorCode(parser_)) + ")");
  }
  return !ended_;
}

}  // namespace sheet
