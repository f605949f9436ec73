#include "bulk/csv/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "bulk/csv/header_words.h"
#include "bulk/text/text_decoding.h"

namespace bulk {

namespace {

// Spaces belong to the field: nothing is trimmed.
int noSpace(unsigned char) { return 0; }

// libcsv holds one field at a time in a buffer it grows; a field past the limit is refused
// by the growth failing (which libcsv reports as out of memory).
void* boundedRealloc(void* block, std::size_t size) {
  if (size > kLongestCsvField + 64) return nullptr;
  return std::realloc(block, size);
}

}  // namespace

char delimiterOf(std::string_view firstLine) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (const char c : firstLine) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return ',';
}

// Collects the rows libcsv reports. Every unquoted CR and LF is reported as a row end (so
// that blank lines are seen); the LF of a CR LF pair is passed over. For a file that quotes
// nothing, the quote is a byte UTF-8 text never holds.
class CsvParser {
 public:
  CsvParser(char delimiter, bool quoted) {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) throw std::bad_alloc();
    csv_set_space_func(&parser_, noSpace);
    csv_set_realloc_func(&parser_, boundedRealloc);
    csv_set_delim(&parser_, static_cast<unsigned char>(delimiter));
    if (!quoted) csv_set_quote(&parser_, 0xFE);
  }
  ~CsvParser() { csv_free(&parser_); }

  // A failure is kept until the rows before it have been taken.
  void feed(std::string_view text) {
    if (failure_) return;
    const std::size_t used = csv_parse(&parser_, text.data(), text.size(), field, rowEnd, this);
    if (tooLarge_ || used != text.size()) fail();
  }
  void finish() {
    if (failure_) return;
    if (csv_fini(&parser_, field, rowEnd, this) != 0 || tooLarge_) fail();
  }
  const std::optional<CsvError>& failure() const { return failure_; }

  std::deque<CsvRow> rows;

 private:
  static void field(void* text, std::size_t size, void* self) { static_cast<CsvParser*>(self)->addField(text, size); }
  static void rowEnd(int terminator, void* self) { static_cast<CsvParser*>(self)->end(terminator); }

  void addField(void* text, std::size_t size) {
    inRow_ = true;
    rowBytes_ += size;
    if (tooLarge_ || current_.size() >= kMostCsvFields || rowBytes_ > kLongestCsvRow) {
      tooLarge_ = true;
      return;
    }
    current_.emplace_back(static_cast<const char*>(text), size);
  }

  void end(int terminator) {
    if (!inRow_) {
      // Not a row: the LF of a CR LF, or the end of the input right after a line end.
      const bool secondHalf = terminator == '\n' && lastTerminator_ == '\r';
      lastTerminator_ = secondHalf ? 0 : terminator;
      if (secondHalf || terminator < 0) return;
    } else {
      lastTerminator_ = terminator;
    }
    if (tooLarge_) return;
    widest_ = std::max(widest_, current_.size());
    rows.push_back(CsvRow{++count_, std::move(current_), terminator >= 0});
    current_.clear();
    // The rows of a file have about as many fields as each other.
    current_.reserve(widest_);
    rowBytes_ = 0;
    inRow_ = false;
  }

  void fail() {
    const std::size_t row = count_ + 1;
    const int error = csv_error(&parser_);
    if (tooLarge_ || error == CSV_ENOMEM || error == CSV_ETOOBIG) {
      failure_.emplace(row, "the row is too large for an address list (a field over " +
                              std::to_string(kLongestCsvField >> 20) + " MB, a row over " +
                              std::to_string(kLongestCsvRow >> 20) + " MB or over " + std::to_string(kMostCsvFields) +
                              " fields)");
    } else if (error == CSV_EPARSE) {
      failure_.emplace(row, "a quote out of place, or a quoted field that is never closed");
    } else {
      failure_.emplace(row, csv_strerror(error));
    }
  }

  csv_parser parser_{};
  std::vector<std::string> current_;
  std::size_t rowBytes_ = 0;
  std::size_t widest_ = 0;
  std::size_t count_ = 0;
  bool inRow_ = false;
  bool tooLarge_ = false;
  int lastTerminator_ = 0;
  std::optional<CsvError> failure_;
};

CsvReader::CsvReader(TextDecoder& text, std::optional<char> delimiter) : text_(text), given_(delimiter) {}

CsvReader::~CsvReader() = default;

bool CsvReader::next(CsvRow& row) {
  if (!started_) {
    started_ = true;
    // The delimiter is found from the first line, read whole first (up to the row limit).
    std::string first;
    for (std::string_view piece; first.find('\n') == std::string::npos && first.size() <= kLongestCsvRow &&
                                 !(piece = text_.next()).empty();) {
      first += piece;
    }
    delimiter_ = given_ ? *given_ : delimiterOf(first);
    parser_ = std::make_unique<CsvParser>(delimiter_, !(delimiter_ == '\t' && quotesNothing(first)));
    parser_->feed(first);
  }
  while (parser_->rows.empty() && !finished_) {
    if (parser_->failure()) throw *parser_->failure();
    const std::string_view piece = text_.next();
    if (piece.empty()) {
      parser_->finish();
      finished_ = true;
    } else {
      parser_->feed(piece);
    }
  }
  if (parser_->rows.empty()) {
    if (parser_->failure()) throw *parser_->failure();
    return false;
  }
  row = std::move(parser_->rows.front());
  parser_->rows.pop_front();
  return true;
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

namespace bulk {

namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr char kGuard = '\'';

}  // namespace

bool guardedAsFormula(std::string_view field) {
  const std::size_t first = field.find_first_not_of(kGuard);
  return first != std::string_view::npos && kFormulaStarts.find(field[first]) != std::string_view::npos;
}

std::string guardedField(std::string_view field) {
  if (!guardedAsFormula(field)) return std::string(field);
  std::string guarded(1, kGuard);
  guarded += field;
  return guarded;
}

void appendGuardedField(std::string& out, std::string_view field) { appendCsvField(out, guardedField(field)); }

std::string_view unguardedField(std::string_view field) {
  if (field.size() >= 2 && field[0] == kGuard && guardedAsFormula(field)) field.remove_prefix(1);
  return field;
}

std::string trimmedField(std::string_view field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(field.substr(first, field.find_last_not_of(" \t") - first + 1));
}

}  // namespace bulk
