#include "bulk/text/text_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <utility>
#include <vector>

namespace bulk {

namespace {

constexpr std::size_t kPiece = 1 << 16;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr const char* kFallback = "WINDOWS-1252";

std::string byteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The length of the UTF-8 sequence `lead` starts, 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The five bytes Windows-1252 leaves undefined.
bool undefinedIn1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The bytes at the end of `bytes` that begin a UTF-8 sequence the end cuts.
std::size_t cutSequence(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    return sequenceLength(byte) > back ? back : 0;
  }
  return 0;
}

// The character a whole UTF-8 sequence at `at` of valid UTF-8 stands for, and its length.
std::pair<char32_t, std::size_t> characterAt(std::string_view utf8, std::size_t at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  const std::size_t length = std::max<std::size_t>(sequenceLength(lead), 1);
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && at + k < utf8.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
  }
  return {c, length};
}

// The bytes of Windows-1252 and ISO-8859-1 by the characters they are read as: the Latin-1
// half by its code, the other characters of Windows-1252 (€, ‚, „, ’ ...) from iconv's table.
class SingleByteReadings {
 public:
  SingleByteReadings() {
    const iconv_t cd = iconv_open("UTF-8", kFallback);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
      char in = static_cast<char>(byte);
      char out[8];
      char* from = &in;
      std::size_t fromLeft = 1;
      char* to = out;
      std::size_t toLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) continue;
      const std::string_view read(out, static_cast<std::size_t>(to - out));
      if (firstNonUtf8(read, false) == std::string_view::npos && !read.empty()) {
        others_.emplace_back(characterAt(read, 0).first, static_cast<unsigned char>(byte));
      }
    }
    iconv_close(cd);
  }

  // The byte a character beyond ASCII was read from, or nothing.
  std::optional<unsigned char> byteOf(char32_t c) const {
    if (c >= 0x80 && c <= 0xFF) return static_cast<unsigned char>(c);
    for (const auto& [character, byte] : others_) {
      if (character == c) return byte;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::pair<char32_t, unsigned char>> others_;
};

const SingleByteReadings& singleByteReadings() {
  static const SingleByteReadings readings;
  return readings;
}

// Whether a byte starts a character a name or an address is likely written in, once read
// twice: Latin letters (0xC2 to 0xC6: "Ã¼" is "ü", "Å‚" is "ł"), Greek and Cyrillic (0xCE to
// 0xD1), and every character of three or four bytes ("â€™" is "’"). The others of two bytes
// (IPA, Armenian, Hebrew, Arabic ...) are more likely a capital letter and the sign after it
// as they were written ("É’", "Ö“") than such a character read twice.
bool likelyLead(unsigned char lead) {
  return (lead >= 0xC2 && lead <= 0xC6) || (lead >= 0xCE && lead <= 0xD1) || (lead >= 0xE0 && lead <= 0xF4);
}

// Whether a UTF-8 text, given a piece at a time in whole characters, reads as UTF-8 read
// twice: each character beyond ASCII the reading of a byte, and those bytes UTF-8.
class ReadTwiceScan {
 public:
  // Where in the piece the text stops reading so (the start of the character of the first
  // writing that does not read so, or 0 for one begun in a piece before), or npos.
  std::size_t add(std::string_view piece) {
    std::size_t begun = 0;  // where the character of the first writing pending began
    for (std::size_t at = 0; at < piece.size();) {
      const auto byte = static_cast<unsigned char>(piece[at]);
      if (byte < 0x80) {
        if (!pending_.empty()) return fail(begun);  // ASCII inside a character of the first writing
        ++at;
        continue;
      }
      const auto [c, length] = characterAt(piece, at);
      const std::optional<unsigned char> read = singleByteReadings().byteOf(c);
      if (!read) return fail(pending_.empty() ? at : begun);
      if (pending_.empty()) begun = at;
      at += length;
      pending_ += static_cast<char>(*read);
      const std::size_t whole = sequenceLength(static_cast<unsigned char>(pending_.front()));
      if (whole < 2 || !likelyLead(static_cast<unsigned char>(pending_.front()))) return fail(begun);
      if (pending_.size() < whole) continue;
      if (firstNonUtf8(pending_, false) != std::string_view::npos) return fail(begun);
      seen_ = true;
      pending_.clear();
    }
    return std::string_view::npos;
  }
  void end() { failed_ = failed_ || !pending_.empty(); }
  bool failed() const { return failed_; }
  bool found() const { return seen_ && !failed_; }

 private:
  std::size_t fail(std::size_t at) {
    failed_ = true;
    return at;
  }

  std::string pending_;  // the bytes of a character of the first writing not yet whole
  bool seen_ = false;
  bool failed_ = false;
};

// The text before it was read twice, of whole characters of UTF-8, up to a character beyond
// ASCII that is the reading of no byte; how many of its bytes were taken.
std::size_t appendBeforeReadTwice(std::string_view utf8, std::string& out) {
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const auto [c, length] = characterAt(utf8, at);
    const std::optional<unsigned char> read = singleByteReadings().byteOf(c);
    if (!read) return at;
    out += static_cast<char>(*read);
    at += length;
  }
  return utf8.size();
}

// What a look at the raw bytes found, piece by piece.
struct Scan {
  bool notUtf8 = false;
  bool not1252 = false;
  std::size_t cut = 0;  // bytes at the end of the last piece left for the next one
  ReadTwiceScan twice;

  void add(std::string_view piece, bool more) {
    if (!notUtf8) notUtf8 = firstNonUtf8(piece, more) != std::string_view::npos;
    cut = more ? cutSequence(piece) : 0;
    if (notUtf8 || twice.failed()) return;
    static_cast<void>(twice.add(piece.substr(0, piece.size() - cut)));
    if (!more) twice.end();
  }
  // Looked at only once the file is known not to be UTF-8, on each piece from the start.
  void add1252(std::string_view piece) {
    for (const char c : piece) not1252 = not1252 || undefinedIn1252(static_cast<unsigned char>(c));
  }
};

}  // namespace

std::optional<std::string> beforeReadTwice(std::string_view utf8) {
  if (firstNonUtf8(utf8, false) != std::string_view::npos) return std::nullopt;
  ReadTwiceScan scan;
  static_cast<void>(scan.add(utf8));
  scan.end();
  if (!scan.found()) return std::nullopt;
  std::string before;
  if (appendBeforeReadTwice(utf8, before) != utf8.size()) return std::nullopt;
  return before;
}

std::size_t firstNonUtf8(std::string_view bytes, bool cutEndAllowed) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Eight ASCII bytes at a time, most of any address list.
    if (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = sequenceLength(lead);
    if (length == 0) return i;
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= bytes.size()) return cutEndAllowed ? std::string_view::npos : i;
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      bool ok = (next & 0xC0) == 0x80;
      // No overlong forms, no surrogates, nothing past U+10FFFF.
      if (k == 1 && lead == 0xE0) ok = ok && next >= 0xA0;
      if (k == 1 && lead == 0xED) ok = ok && next < 0xA0;
      if (k == 1 && lead == 0xF0) ok = ok && next >= 0x90;
      if (k == 1 && lead == 0xF4) ok = ok && next < 0x90;
      if (!ok) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// The text read twice, looked at again as it is converted: of a pipe, only the start was
// looked at before.
struct TextDecoder::ReadTwice {
  ReadTwiceScan scan;
};

struct TextDecoder::Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

TextDecoder::TextDecoder(std::istream& in, const std::optional<std::string>& encoding, std::string_view ownHeader)
    : in_(in) {
  fill();
  const std::string_view start(raw_);
  if (encoding) {
    openConverter(*encoding, *encoding);
    found_ = EncodingFound::Given;
    return;
  }
  if (start.starts_with(kUtf16LeMark) || start.starts_with(kUtf16BeMark)) {
    const bool little = start.starts_with(kUtf16LeMark);
    rawAt_ = 2;
    openConverter(little ? "UTF-16LE" : "UTF-16BE", little ? "UTF-16LE" : "UTF-16BE");
    found_ = EncodingFound::ByteOrderMark;
    return;
  }
  const bool marked = start.starts_with(kUtf8Mark);
  if (marked) found_ = EncodingFound::ByteOrderMark;
  // UTF-8 when the whole file is (and read twice when the whole of it reads so); without a
  // mark, otherwise Windows-1252 when it reads the file. A file that can be read again is
  // looked at whole first, so that a file neither reads is refused before anything is
  // written; of a pipe, the first piece decides.
  const std::streampos begin = in_.tellg();
  const bool again = !ended_ && begin != std::streampos(-1);
  Scan scan;
  std::string_view first(raw_);
  while (first.starts_with(kUtf8Mark)) first.remove_prefix(kUtf8Mark.size());
  scan.add(first, !ended_);
  if (again) {
    std::string piece = raw_.substr(raw_.size() - scan.cut);
    std::string buffer(kPiece, '\0');
    while (in_ && !scan.notUtf8) {
      in_.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      piece.append(buffer.data(), static_cast<std::size_t>(in_.gcount()));
      scan.add(piece, static_cast<bool>(in_));
      piece.erase(0, piece.size() - scan.cut);
    }
  }
  readTwice_ = !scan.notUtf8 && scan.twice.found() && (ownHeader.empty() || !first.starts_with(ownHeader));
  if (readTwice_) readTwiceScan_ = std::make_unique<ReadTwice>();
  // The marks before the text read twice are passed over here, as they are no bytes read.
  while (readTwice_ && std::string_view(raw_).substr(rawAt_).starts_with(kUtf8Mark)) rawAt_ += kUtf8Mark.size();
  // A file marked UTF-8 is read as UTF-8: what is not UTF-8 in it is refused where it is.
  if (!scan.notUtf8 || marked) {
    if (again) rewind(begin);
    return;
  }
  scan.add1252(raw_);
  if (again) {
    // The whole file once more, for the bytes Windows-1252 does not define.
    in_.clear();
    in_.seekg(begin);
    std::string buffer(kPiece, '\0');
    while (in_ && !scan.not1252) {
      in_.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      scan.add1252(std::string_view(buffer.data(), static_cast<std::size_t>(in_.gcount())));
    }
  }
  if (again) rewind(begin);
  if (scan.not1252) {
    throw DecodingError("it is not UTF-8, nor Windows-1252; name the file's encoding with --encoding");
  }
  openConverter(kFallback, "Windows-1252");
  found_ = EncodingFound::Windows1252Fallback;
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::rewind(std::streampos begin) {
  if (in_.bad()) throw DecodingError("it cannot be read");
  in_.clear();
  in_.seekg(begin);
}

void TextDecoder::openConverter(const std::string& from, const std::string& shown) {
  converter_ = std::make_unique<Converter>();
  converter_->cd = iconv_open("UTF-8", from.c_str());
  if (converter_->cd == reinterpret_cast<iconv_t>(-1)) {
    throw DecodingError("the encoding \"" + from + "\" is not known (see 'iconv --list' for the names)");
  }
  encoding_ = shown;
}

bool TextDecoder::fill() {
  if (ended_) return false;
  raw_.erase(0, rawAt_);
  consumed_ += rawAt_;
  rawAt_ = 0;
  const std::size_t had = raw_.size();
  raw_.resize(had + kPiece);
  // From the stream's buffer, so that a read error the input raises goes on as it is.
  const std::streamsize n = in_.rdbuf()->sgetn(raw_.data() + had, static_cast<std::streamsize>(kPiece));
  const auto got = static_cast<std::size_t>(n > 0 ? n : 0);
  raw_.resize(had + got);
  if (got < kPiece) ended_ = true;
  return got > 0;
}

std::string_view TextDecoder::convertReadTwice(bool atEnd) {
  const std::string_view rest = std::string_view(raw_).substr(rawAt_);
  const std::string_view whole = rest.substr(0, rest.size() - (atEnd ? 0 : cutSequence(rest)));
  // Of a pipe only the start was looked at: the rest must read so too. The text before what
  // does not is given first.
  const std::size_t notUtf8 = std::min(firstNonUtf8(whole, false), whole.size());
  const std::size_t bad = std::min(notUtf8, readTwiceScan_->scan.add(whole.substr(0, notUtf8)));
  const std::size_t taken = appendBeforeReadTwice(whole.substr(0, bad), out_);
  if (taken == 0 && !whole.empty()) {
    throw DecodingError("the text at offset " + std::to_string(consumed_ + rawAt_) +
                        " is not UTF-8 read twice, as the start of the file is; name the file's encoding with "
                        "--encoding UTF-8 to take it as written");
  }
  rawAt_ += taken;
  return out_;
}

std::string_view TextDecoder::convert(bool atEnd) {
  out_.clear();
  if (readTwice_) return convertReadTwice(atEnd);
  if (!converter_) {
    out_.assign(raw_, rawAt_, std::string::npos);
    rawAt_ = raw_.size();
    return out_;
  }
  out_.resize(4 * (raw_.size() - rawAt_) + 16);
  char* from = raw_.data() + rawAt_;
  std::size_t fromLeft = raw_.size() - rawAt_;
  char* to = out_.data();
  std::size_t toLeft = out_.size();
  while (fromLeft > 0) {
    const std::size_t done = iconv(converter_->cd, &from, &fromLeft, &to, &toLeft);
    if (done != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(to - out_.data());
      out_.resize(out_.size() * 2);
      to = out_.data() + used;
      toLeft = out_.size() - used;
      continue;
    }
    if (errno == EINVAL && !atEnd) break;  // a character cut by the piece's end
    const std::size_t at = consumed_ + static_cast<std::size_t>(from - raw_.data());
    const std::string what = errno == EINVAL ? "the file ends inside a character"
                                             : "the byte " + byteText(static_cast<unsigned char>(*from)) + " at offset " +
                                                   std::to_string(at) + " is not " + encoding_;
    throw DecodingError(what + "; name the file's encoding with --encoding");
  }
  out_.resize(static_cast<std::size_t>(to - out_.data()));
  rawAt_ = static_cast<std::size_t>(from - raw_.data());
  return out_;
}

std::string_view TextDecoder::next() {
  for (;;) {
    std::string_view text;
    if (rawAt_ < raw_.size()) text = convert(ended_);
    if (text.empty()) {
      if (ended_) {
        if (converter_ && rawAt_ < raw_.size()) convert(true);
        return {};
      }
      fill();
      continue;
    }
    if (atStart_) {
      // Every mark at the start, one or more (a file saved twice by a program that adds one).
      while (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
      if (text.empty()) continue;
      atStart_ = false;
    }
    return text;
  }
}

}  // namespace bulk
