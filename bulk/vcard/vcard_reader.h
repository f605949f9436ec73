#pragma once
// Reading vCards (2.1, 3.0 and 4.0) as phones, web address books and desktop programs write
// them, one card at a time, into the contacts the label builder takes.
//
// What is read: folded lines (a continuation starts with a blank or a tab), 2.1's
// quoted-printable values with their soft line breaks, CHARSET parameters (any set iconv
// knows; a value without one that is not UTF-8 is read as Windows-1252), grouped properties
// (item1.ADR with its item1.X-ABLabel), the type parameters in all their forms (TYPE=home,pref;
// TYPE="cell,voice"; PREF=1; 2.1's bare ;HOME;PREF), and of the properties N, FN, ORG, ADR and
// TEL (also tel: URIs, an ;ext= becoming " ext. N"). Every other property is passed over
// without being kept, so a photo of any size costs no memory; LABEL is passed over too, the
// address being built from ADR's parts.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bulk/address/contact.h"
#include "bulk/text/chunked_input.h"

namespace bulk {

// The input cannot be read as vCards. `card` is the card's number (0 outside a card), `line`
// the line's; the message names both.
struct VCardError : std::runtime_error {
  VCardError(std::size_t card, std::size_t line, const std::string& problem);
  std::size_t card;
  std::size_t line;
};

// Whether a file's first bytes start a vCard: "BEGIN:VCARD" in any letter case, after any
// UTF-8 byte-order marks, blanks and blank lines; or the same in UTF-16 after its mark.
bool startsWithVCard(std::string_view firstBytes);

class VCardReader final : public ContactSource {
 public:
  // Whether each value's CHARSET applies: not when the whole file was decoded already (a
  // UTF-16 file, or one whose encoding the user named).
  enum class Charsets : std::uint8_t { Read, Ignored };

  explicit VCardReader(std::istream& in, Charsets charsets = Charsets::Read)
      : input_(*in.rdbuf()), charsets_(charsets) {}

  // The next card and its number (the first is 1); false at the end of the input. Raises
  // VCardError.
  bool next(Contact& contact, std::size_t& number) override;

  // Whether some value without a CHARSET was not UTF-8 and was read as Windows-1252.
  bool readWindows1252() const { return readWindows1252_; }

 private:
  struct PhysicalLine;
  // The next line; one kept stops where `text` is full, unfinished (false at the input's end).
  bool readPhysicalLine(PhysicalLine& line, bool keep);
  // Reads `line` on from where it stands, to its end or (kept) to where `text` is full.
  void readLineOn(PhysicalLine& line, bool keep);
  // Reads an unfinished line on to its end, keeping nothing more of it.
  void finishLine(PhysicalLine& line);
  bool nextIsContinuation();
  // Passes over blank lines to the next BEGIN:VCARD; false at the end of the input, VCardError
  // for anything else outside a card.
  bool findCardStart(PhysicalLine& line);
  // A content line's header taken from `line` into `header`, with parameters folded onto the
  // lines after it; the place of the colon that ends it.
  std::size_t readHeader(PhysicalLine& line, std::string& header);
  // Where a property begins: its line's number, and the bytes of lines read before it.
  struct PropertyStart {
    std::size_t line;
    std::size_t bytes;
  };
  // The rest of a value after its first line: folded lines and a quoted-printable value's soft
  // line breaks, added to `value` where it is kept. A property kept raises VCardError as soon as
  // its lines hold more than a property may.
  void readRestOfValue(PhysicalLine& line, bool quotedPrintable, bool keep, const PropertyStart& start,
                       std::string& value);
  VCardError tooLong(const PropertyStart& start) const;

  ChunkedInput input_;  // read a piece at a time
  Charsets charsets_;
  std::size_t line_ = 0;   // the number of the last line read
  std::size_t lineBytes_ = 0;  // the bytes of the lines read so far, without their line ends
  std::size_t cards_ = 0;  // cards begun so far
  bool readWindows1252_ = false;
};

}  // namespace bulk
