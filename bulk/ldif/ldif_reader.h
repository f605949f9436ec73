#pragma once
// Reading LDIF (RFC 2849), as Thunderbird and directory tools export address books, one record
// at a time in bounded memory, into the contacts the label builder takes.
//
// What is read: the optional `version: 1` line, comments, folded lines (a continuation starts
// with one blank), base64 values (`name:: ...`), attribute options (`cn;lang-de:`), any letter
// case of the attribute names, and of the attributes those of a person and the home and work
// addresses Thunderbird writes (mozillaHome*, street, l, st, postalCode, c) with the synonyms
// of its attribute map. A value given by URL (`name:< file:...`) is not fetched; mailing lists
// (groupOfNames) and change records other than additions make no contact. Every other
// attribute is passed over without being kept, so a photo of any size costs no memory.

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulk/address/contact.h"
#include "bulk/text/chunked_input.h"

namespace bulk {

// A record of the input cannot be read. The message names the input, the record (its number
// and dn, where it has one), the line and the cause.
struct LdifError : UnreadableRecord {
  LdifError(const std::string& source, std::size_t record, const std::string& dn, std::size_t line,
            const std::string& problem);
};

// Whether a file's first bytes are LDIF: after a byte-order mark, blank lines and comments,
// a "version:" or "dn:" line, in any letter case.
bool startsWithLdif(std::string_view firstBytes);

class LdifReader final : public ContactSource {
 public:
  // `source` names the input in messages, as it is to be shown.
  LdifReader(std::istream& in, std::string source) : input_(*in.rdbuf()), source_(std::move(source)) {}

  // The next person's record and its number (records counted from 1, mailing lists too);
  // false at the end of the input. Raises LdifError.
  bool next(Contact& contact, std::size_t& number) override;

  std::optional<std::vector<std::string>> fieldNames() const override;
  void keepNamed(bool keep) override { keepNamed_ = keep; }
  std::vector<std::string> describeFields() const override;

 private:
  struct Line;
  struct Record;
  int peek();
  // The next line, its continuations joined; false at the end of the input. Only the first
  // kLongestLine bytes are kept; `line.over` tells there were more.
  bool readLine(Line& line);
  // The records' attributes up to the blank line that ends the record.
  void readRecord(Record& record);
  void takeAttribute(Record& record, const Line& line);
  [[noreturn]] void fail(const Record& record, std::size_t line, const std::string& problem) const;
  [[noreturn]] void failOutside(std::size_t line, const std::string& problem) const;

  ChunkedInput input_;
  std::string source_;
  std::size_t line_ = 0;     // the number of the last physical line read
  std::size_t records_ = 0;  // records begun so far
  bool keepNamed_ = false;
};

}  // namespace bulk
