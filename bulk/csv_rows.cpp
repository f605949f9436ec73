#include "bulk/csv_rows.h"

#include <csv.h>

#include <memory>

namespace bulk {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kChunk = 1 << 16;

// Spaces belong to the field: nothing is trimmed.
int noSpace(unsigned char) { return 0; }

// Collects the rows libcsv reports. Every unquoted CR and LF is reported as a row end (so
// that blank lines are seen); the LF of a CR LF pair is passed over.
class Rows {
 public:
  static void field(void* text, std::size_t size, void* self) {
    auto& rows = *static_cast<Rows*>(self);
    rows.current_.emplace_back(static_cast<const char*>(text), size);
    rows.inRow_ = true;
  }
  static void rowEnd(int terminator, void* self) { static_cast<Rows*>(self)->end(terminator); }

  std::size_t count() const { return rows_.size(); }
  std::vector<CsvRow> take() { return std::move(rows_); }

 private:
  void end(int terminator) {
    if (!inRow_) {
      // Not a row: the LF of a CR LF, or the end of the input right after a line end.
      const bool secondHalf = terminator == '\n' && lastTerminator_ == '\r';
      lastTerminator_ = secondHalf ? 0 : terminator;
      if (secondHalf || terminator < 0) return;
    } else {
      lastTerminator_ = terminator;
    }
    rows_.push_back(CsvRow{rows_.size() + 1, std::move(current_)});
    current_.clear();
    inRow_ = false;
  }

  std::vector<CsvRow> rows_;
  std::vector<std::string> current_;
  bool inRow_ = false;
  int lastTerminator_ = 0;
};

struct ParserDeleter {
  void operator()(csv_parser* parser) const {
    csv_free(parser);
    delete parser;
  }
};

class Parser {
 public:
  Parser() : parser_(new csv_parser) {
    if (csv_init(parser_.get(), CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
      throw std::bad_alloc();
    }
    csv_set_space_func(parser_.get(), noSpace);
  }

  void feed(std::string_view text) {
    if (first_) {
      first_ = false;
      if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t used = csv_parse(parser_.get(), text.data(), text.size(), Rows::field, Rows::rowEnd, &rows_);
    if (used != text.size()) fail();
  }

  std::vector<CsvRow> finish() {
    if (csv_fini(parser_.get(), Rows::field, Rows::rowEnd, &rows_) != 0) fail();
    return rows_.take();
  }

 private:
  [[noreturn]] void fail() {
    const int error = csv_error(parser_.get());
    if (error == CSV_EPARSE) {
      throw CsvError(rows_.count() + 1, "a quote out of place, or a quoted field that is never closed");
    }
    throw CsvError(rows_.count() + 1, csv_strerror(error));
  }

  std::unique_ptr<csv_parser, ParserDeleter> parser_;
  Rows rows_;
  bool first_ = true;
};

}  // namespace

std::vector<CsvRow> readCsv(std::istream& in) {
  Parser parser;
  std::string chunk(kChunk, '\0');
  // The byte-order mark is looked for in the first chunk, so that one is read whole.
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0) parser.feed(std::string_view(chunk.data(), got));
  }
  if (in.bad()) throw CsvError(0, "it cannot be read");
  return parser.finish();
}

std::vector<CsvRow> readCsv(std::string_view text) {
  Parser parser;
  parser.feed(text);
  return parser.finish();
}

void appendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  const std::size_t start = out.size();
  // Quotes around it and every quote doubled: at most twice its size and two more.
  out.resize(start + 2 * field.size() + 2);
  const std::size_t written = csv_write(out.data() + start, out.size() - start, field.data(), field.size());
  out.resize(start + written);
}

}  // namespace bulk
