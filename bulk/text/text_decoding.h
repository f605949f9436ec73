#pragma once
// The text of an input file as UTF-8, whatever it was written in: UTF-8 with or without its
// byte-order mark, UTF-16 with its byte-order mark, an encoding named by the user (any name
// iconv knows), or, for a file that is not UTF-8 and has no mark, Windows-1252 when that reads
// it. Every byte-order mark at the start is passed over. A UTF-8 file that a program read as
// Windows-1252 (or ISO-8859-1) and wrote out as UTF-8 again ("Jürgen" become "JÃ¼rgen") is
// read as it was first written, where the whole file reads so and nothing else (of a pipe, its
// first piece). The input is read a piece at a time, so a file of any length is decoded in
// bounded memory.

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bulk {

// The input cannot be read in its encoding; the message says why and what to do.
struct DecodingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How the input's encoding was found.
enum class EncodingFound : std::uint8_t { Utf8, ByteOrderMark, Given, Windows1252Fallback };

class TextDecoder {
 public:
  // `encoding`: the name the user gave, or nothing to find it from the input. A file that
  // starts with `ownHeader` (the header row of the program's own export) is the program's own
  // UTF-8, never read twice: its letters are taken as they are. Raises DecodingError for a name
  // iconv does not know, or a file that is in no encoding found.
  TextDecoder(std::istream& in, const std::optional<std::string>& encoding, std::string_view ownHeader = {});
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // The next piece of the text, empty at its end; raises DecodingError.
  std::string_view next();

  // The encoding read: "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252" or the name given.
  const std::string& encoding() const { return encoding_; }
  EncodingFound found() const { return found_; }
  // Whether the file is UTF-8 read twice, and read as it was first written.
  bool readTwice() const { return readTwice_; }

 private:
  bool fill();  // reads the next raw piece; false at the input's end
  void openConverter(const std::string& from, const std::string& shown);
  std::string_view convert(bool atEnd);
  std::string_view convertReadTwice(bool atEnd);
  void rewind(std::streampos begin);  // back to the start after a look at the whole file

  std::istream& in_;
  std::string raw_;        // bytes read, not yet converted
  std::size_t rawAt_ = 0;  // where the unconverted bytes begin
  std::string out_;
  std::string encoding_ = "UTF-8";
  EncodingFound found_ = EncodingFound::Utf8;
  struct Converter;
  std::unique_ptr<Converter> converter_;  // none for UTF-8
  struct ReadTwice;
  std::unique_ptr<ReadTwice> readTwiceScan_;  // for a file read twice
  bool ended_ = false;
  bool readTwice_ = false;
  bool atStart_ = true;       // byte-order marks are still passed over
  std::size_t consumed_ = 0;  // raw bytes converted before raw_, for messages
};

// The summary's note on a file read as it was first written, with the way to take it as it is.
inline constexpr const char* kReadTwiceNote =
    "read as UTF-8 that was read as Windows-1252 and written again (\"Ã¼\" as \"ü\"); --encoding UTF-8 takes it "
    "as it is";

// A UTF-8 text as it was before it was read twice: its characters taken as the bytes of
// Windows-1252 (or ISO-8859-1) they were read from, where every character beyond ASCII is one
// of theirs and those bytes are UTF-8 with a character beyond ASCII; nothing otherwise.
std::optional<std::string> beforeReadTwice(std::string_view utf8);

// Where the first byte that is not UTF-8 is (a sequence cut by the end counts as whole when
// `cutEndAllowed`), or npos.
std::size_t firstNonUtf8(std::string_view bytes, bool cutEndAllowed);

}  // namespace bulk
