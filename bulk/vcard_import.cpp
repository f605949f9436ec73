#include "bulk/vcard_import.h"

#include <iterator>
#include <optional>
#include <vector>
#include <ostream>

#include "bulk/address/address_builder.h"
#include "bulk/text/input_file.h"
#include "bulk/text/text_decoding.h"
#include "bulk/vcard/vcard_reader.h"

namespace bulk {

namespace {

constexpr std::size_t kLookAhead = 4096;
constexpr std::size_t kPiece = 64 * 1024;
constexpr const char* kProgram = "tagwell import: ";

bool hasUtf16Mark(std::string_view bytes) {
  return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

// The text a TextDecoder gives, as a stream the reader takes.
class DecodedBuffer final : public std::streambuf {
 public:
  explicit DecodedBuffer(TextDecoder& text) : text_(text) {}

 private:
  int underflow() override {
    const std::string_view piece = text_.next();
    if (piece.empty()) return traits_type::eof();
    piece_.assign(piece);
    setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
    return traits_type::to_int_type(piece_.front());
  }

  TextDecoder& text_;
  std::string piece_;
};

// The names a template takes for a card's values: the address's parts are those of the
// address the builder chooses, the phone the one it chooses.
constexpr const char* kFieldNames[] = {"FN",     "PREFIX",   "GIVEN",  "MIDDLE",   "FAMILY", "SUFFIX",
                                       "ORG",    "POBOX",    "EXTENDED", "STREET", "LOCALITY", "REGION",
                                       "POSTCODE", "COUNTRY", "TEL"};

class VCardContactSource final : public ContactSource {
 public:
  VCardContactSource(std::istream& in, bool decoded, std::string encoding, AddressChoice choice)
      : reader_(in, decoded ? VCardReader::Charsets::Ignored : VCardReader::Charsets::Read),
        encoding_(std::move(encoding)),
        choice_(choice) {}

  bool next(Contact& contact, std::size_t& number) override {
    if (!reader_.next(contact, number)) return false;
    if (keepNamed_) {
      const PostalAddress& a = chosenAddress(contact, choice_);
      const std::string* values[] = {&contact.formattedName, &contact.prefix,  &contact.given,    &contact.middle,
                                     &contact.family,        &contact.suffix,  &contact.organization, &a.poBox,
                                     &a.extended,            &a.street,        &a.locality,       &a.region,
                                     &a.postcode,            &a.country};
      static_assert(std::size(values) + 1 == std::size(kFieldNames));
      for (std::size_t i = 0; i < std::size(values); ++i) contact.named.emplace_back(kFieldNames[i], *values[i]);
      contact.named.emplace_back(kFieldNames[std::size(values)], chosenPhone(contact));
    }
    return true;
  }

  std::optional<std::vector<std::string>> fieldNames() const override {
    return std::vector<std::string>(std::begin(kFieldNames), std::end(kFieldNames));
  }
  void keepNamed(bool keep) override { keepNamed_ = keep; }

  std::vector<std::string> describeFields() const override {
    return {"addressee: FN, else N, else ORG", "street: ADR (street, extended address, post office box)",
            "locality: ADR (locality, region, postal code)", "country: ADR (country)",
            "phone: TEL (the preferred one, else cell, home, work)"};
  }

  std::string summaryNote() const override {
    if (!encoding_.empty()) return "read as " + encoding_;
    if (reader_.readWindows1252()) return "values without a CHARSET read as Windows-1252, as they are not UTF-8";
    return {};
  }

 private:
  VCardReader reader_;
  std::string encoding_;  // of the whole file, where it was decoded
  AddressChoice choice_;
  bool keepNamed_ = false;
};

}  // namespace

LookedAhead::Buffer::Buffer(std::istream& in) : in_(*in.rdbuf()) {
  start_.resize(kLookAhead);
  std::size_t got = 0;
  while (got < kLookAhead) {
    const std::streamsize n = in_.sgetn(start_.data() + got, static_cast<std::streamsize>(kLookAhead - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  start_.resize(got);
}

int LookedAhead::Buffer::underflow() {
  if (!startGiven_) {
    startGiven_ = true;
    if (!start_.empty()) {
      setg(start_.data(), start_.data(), start_.data() + start_.size());
      return traits_type::to_int_type(start_.front());
    }
  }
  piece_.resize(kPiece);
  const std::streamsize n = in_.sgetn(piece_.data(), static_cast<std::streamsize>(kPiece));
  if (n <= 0) return traits_type::eof();
  setg(piece_.data(), piece_.data(), piece_.data() + n);
  return traits_type::to_int_type(piece_.front());
}

LookedAhead::LookedAhead(std::istream& in) : buffer_(in), stream_(&buffer_) {
  // A read error of the input goes on to the reader's caller as the input raised it.
  stream_.exceptions(std::ios::badbit);
}

int importVCards(std::istream& in, const std::string& source, const ImportOptions& options, console::Disk& disk,
                 std::ostream& out, std::ostream& err) {
  try {
    // A file in UTF-16, or one the user names the encoding of, is read through the decoder
    // as a whole; its values' CHARSET parameters no longer apply then. Otherwise each value
    // is read in its own CHARSET.
    LookedAhead input(in);
    if (options.encoding || hasUtf16Mark(input.start())) {
      TextDecoder text(input.stream(), options.encoding);
      DecodedBuffer decoded(text);
      std::istream stream(&decoded);
      VCardContactSource contacts(stream, true, text.encoding(), options.address.choice);
      return importContacts(contacts, options, disk, out, err, source);
    }
    VCardContactSource contacts(input.stream(), false, {}, options.address.choice);
    return importContacts(contacts, options, disk, out, err, source);
  } catch (const DecodingError& error) {
    err << kProgram << source << ": " << error.what() << "; nothing was imported\n";
  } catch (const ReadError& error) {
    err << kProgram << error.what() << "; nothing was imported\n";
  }
  return kNothingDone;
}

}  // namespace bulk
