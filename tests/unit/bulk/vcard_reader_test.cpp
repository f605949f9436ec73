// Reading vCards: the files of each version as phones, address books and desktop programs
// write them, the forms of a line and a value one case at a time, and the errors with the
// card and line they name.

#include "bulk/vcard/vcard_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bulk::Contact;
using bulk::PhoneKind;
using bulk::PostalAddress;

std::string described(const PostalAddress& a) {
  if (a.empty()) return "-";
  return a.poBox + "/" + a.extended + "/" + a.street + "/" + a.locality + "/" + a.region + "/" + a.postcode + "/" +
         a.country;
}

// A contact in one line: the names, the organisation (and " / " its department, where there is
// one), the three addresses and the phones,
// each phone with its kind (M, H, W, O) and a * when it is the preferred one.
std::string described(const Contact& c) {
  const std::string department = c.department.empty() ? "" : " / " + c.department;
  std::string out = c.formattedName + " | " + c.prefix + "," + c.given + "," + c.middle + "," + c.family + "," +
                    c.suffix + " | " + c.organization + department + " | home " + described(c.home) + " | work " +
                    described(c.work) + " | other " + described(c.other) + " |";
  for (const bulk::Phone& phone : c.phones) {
    out += " ";
    out += "MHWO"[static_cast<int>(phone.kind)];
    if (phone.preferred) out += '*';
    out += phone.number;
  }
  return out;
}

std::vector<std::string> readAll(std::istream& in) {
  bulk::VCardReader reader(in);
  std::vector<std::string> contacts;
  Contact contact;
  std::size_t number = 0;
  while (reader.next(contact, number)) {
    EXPECT_EQ(number, contacts.size() + 1);
    contacts.push_back(described(contact));
  }
  return contacts;
}

std::vector<std::string> readAll(const std::string& text) {
  std::istringstream in(text);
  return readAll(in);
}

std::string fixture(const char* name) {
  std::ifstream in(std::string(TAGWELL_SOURCE_DIR) + "/tests/unit/bulk/vcards/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

struct FileCase {
  const char* file;
  std::vector<std::string> contacts;
};

const FileCase kFiles[] = {
    {"phone_2.1.vcf",
     {"Jürgen Müller | ,Jürgen,,Müller, |  | home //Hauptstraße 5/Berlin//10115/Deutschland | work - | other - | "
      "M*+49 170 1234567 H+49 30 1234567",
      "Dr. John Q. Smith Jr. | Dr.,John,Q.,Smith,Jr. | Acme Widgets / Sales | home //12 Elm Street/Springfield/IL/62704/USA | "
      "work /Suite 400/350 Fifth Avenue/New York/NY/10118/USA | other - | W+1 (212) 555-0100 O+1 212 555 0101 "
      "M+1 212 555 0199",
      " | ,Françoise,,Dupont, |  | home //12 rue de la Paix, Bâtiment A/Paris//75002/France | work - | other - | "
      "H01 42 68 53 00",
      "María González | Sra.,María,,González, |  | home - | work //Calle Mayor 10, 2º izq./Madrid//28013/España | "
      "other - | W+34 91 123 45 67"}},
    {"address_book_3.0.vcf",
     {"Émilie Tremblay | ,Émilie,,Tremblay, | Boulangerie Tremblay | home //1234 rue Sainte-Catherine O, app. "
      "5/Montréal/QC/H3G 1P4/Canada | work - | other - | M*(514) 555-0123 W+1 514 555 0188",
      "Oliver Brown | ,Oliver,,Brown, |  | home /22 Baker Street/Flat 3/London//NW1 6XE/United Kingdom | work - | "
      "other - | M07700 900123",
      "Sarah O'Connor | ,Sarah,,O'Connor, |  | home - | work //Level 5, 1 Martin Place/Sydney/NSW/2000/Australia | "
      "other - | M+61 2 9876 5432"}},
    {"desktop_4.0.vcf",
     {"Lars Nilsson | ,Lars,,Nilsson, |  | home //Storgatan 1/Stockholm//111 22/Sweden | work - | other - | "
      "H08-123 45 67 M*+46-70-123-4567",
      "Giulia Rossi | ,Giulia,,Rossi, | Rossi & Figli S.p.A. | home - | work //Via Roma 1/Roma/RM/00184/Italia | "
      "other - | W+39-06-1234-5678 ext. 42 H*+39-06-8765-4321",
      "Nordwind GmbH | ,,,, | Nordwind GmbH | home - | work //Mariahilfer Straße 77/Wien//1060/Österreich | other - "
      "| W+43-1-5875-1234"}},
};

TEST(VCardReaderTest, ReadsEachVersionAsItsWritersWriteIt) {
  for (const FileCase& file : kFiles) {
    EXPECT_EQ(readAll(fixture(file.file)), file.contacts) << file.file;
  }
}

// One card around the lines given, with CR LF line ends.
std::string card(const std::string& lines) {
  std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) text += line + "\r\n";
  return text + "END:VCARD\r\n";
}

struct FormCase {
  const char* name;
  std::string text;
  std::string contact;  // the only card's
};

const FormCase kForms[] = {
    {"FoldedWithBlankAndTab", card("FN:Ann\n  Lee\nN:Lee;A\n\tnn;;;\nTEL:+1 555\n 0100"),
     "Ann Lee | ,Ann,,Lee, |  | home - | work - | other - | O+1 5550100"},
    {"ParametersFoldedOntoTheNextLine", card("TEL;TYPE=ce\n ll;PREF=1:5\nADR;TYPE=\n\twork:;;1 Rd;;;;"),
     " | ,,,, |  | home - | work //1 Rd//// | other - | M*5"},
    {"FoldInsideAUtf8Character", card("FN:Jos\xC3\n \xA9"), "José | ,,,, |  | home - | work - | other - |"},
    {"QuotedPrintableSoftBreaks",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Sm=\r\nith;Jo=\r\nhn\r\n"
     "ADR;HOME;QUOTED-PRINTABLE:;;Rue =3D=\r\nA;B;;1;F\r\nEND:VCARD\r\n",
     " | ,John,,Smith, |  | home //Rue =A/B//1/F | work - | other - |"},
    {"CharsetOfRawBytesAndOfQuotedPrintable",
     card("N;CHARSET=ISO-8859-1:Stra\xDF" "e;\xD6\nADR;CHARSET=KOI8-R;ENCODING=QUOTED-PRINTABLE:;;=F0=D2;;;;"),
     " | ,Ö,,Straße, |  | home - | work - | other //Пр//// |"},
    {"NotUtf8WithoutCharsetIsWindows1252", card("FN:Gonz\xE1lez \x80 5"),
     "González € 5 | ,,,, |  | home - | work - | other - |"},
    {"EscapesListsAndStreetLines",
     card("FN:Smith\\, John\nN:Smith;John;Q.,R.;;\nORG:Acme\\; Co;Sales\n"
          "ADR:;Apt 4;1 Main St\\nBack Lane,Side Door;Springfield;;;"),
     "Smith, John | ,John,Q. R.,Smith, | Acme; Co / Sales | home - | work - | other /Back Lane, Side Door, Apt 4/1 Main "
     "St/Springfield/// |"},
    {"PhotosPassedOverWhateverTheirForm",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\nAAAABBBB\r\nCCCCDDDD\r\n\r\n"
     "FN:Ann\r\nPHOTO;ENCODING=b:AAAA\r\n BBBB\r\nLOGO;BASE64:AAAA\r\n\r\nTEL:1\r\nEND:VCARD\r\n",
     "Ann | ,,,, |  | home - | work - | other - | O1"},
    {"GroupLabelsGiveTheTypes",
     card("item1.ADR:;;1 Work Rd;X;;;\nitem1.X-ABLabel:_$!<Work>!$_\nitem2.TEL:5\nitem2.X-ABLabel:Mobile\n"
          "item3.TEL;TYPE=HOME:6\nitem3.X-ABLabel:work"),
     " | ,,,, |  | home - | work //1 Work Rd/X/// | other - | M5 H6"},
    {"TypeAndPreferenceForms",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;TYPE=\"voice,home\";PREF=2:1\r\nTEL;TYPE=work;PREF=1:2\r\n"
     "TEL;TYPE=HOME,FAX:3\r\nTEL;type=cell;type=pref:4\r\nTEL;WORK;PREF:5\r\nADR;TYPE=home:;;A;;;;\r\n"
     "ADR;TYPE=home;PREF=1:;;B;;;;\r\nADR;TYPE=home:;;C;;;;\r\nEND:VCARD\r\n",
     " | ,,,, |  | home //B//// | work - | other - | H1 W*2 O3 M*4 W*5"},
    {"TelUris",
     card("TEL;VALUE=uri:tel:+1-555-0100;ext=7\nTEL;VALUE=uri;TYPE=cell:tel:%2B44%207700;phone-context=x\nTEL:  \n"
          "TEL:tel:1%0A2%C3"),
     " | ,,,, |  | home - | work - | other - | O+1-555-0100 ext. 7 M+44 7700 O1%0A2%C3"},
    {"LineEndsByteOrderMarksAndLetterCase",
     "\xEF\xBB\xBF\xEF\xBB\xBF\n\nbegin:vcard\rversion:3.0\rfn:Ann\nn:;;;;\r\nEnd:VCard\n\n",
     "Ann | ,,,, |  | home - | work - | other - |"},
    {"CardInsideACardPassedOver",
     card("FN:Boss\nAGENT:\nBEGIN:VCARD\nFN:Assistant\nTEL:9\nEND:VCARD\nTEL:1"),
     "Boss | ,,,, |  | home - | work - | other - | O1"},
    {"LabelAndUnknownPropertiesIgnored",
     card("LABEL;TYPE=HOME:1 Main St\\nTown\nX-CUSTOM;X-P=\"a:b\":c\nNOTE:x\n  y\nFN:Ann"),
     "Ann | ,,,, |  | home - | work - | other - |"},
};

TEST(VCardReaderTest, ReadsEachFormOfALineAndAValue) {
  for (const FormCase& form : kForms) {
    EXPECT_EQ(readAll(form.text), std::vector<std::string>{form.contact}) << form.name;
  }
}

TEST(VCardReaderTest, PassesOverAPhotoOfAnySizeOnOneLine) {
  const std::string photo(20 * 1024 * 1024, 'A');
  EXPECT_EQ(readAll(card("PHOTO;ENCODING=b:" + photo + "\nFN:Ann")),
            std::vector<std::string>{"Ann | ,,,, |  | home - | work - | other - |"});
}

// A card whose value goes on and on: `start`, then `repeated` over and over up to `most` bytes in
// all (then the card's end), counting what the reader took.
class EndlessValue final : public std::streambuf {
 public:
  EndlessValue(std::string start, std::string repeated, std::size_t most)
      : start_(std::move(start)), repeated_(std::move(repeated)), most_(most) {}
  std::size_t given() const { return given_; }

 private:
  int underflow() override {
    if (given_ >= most_) {
      if (ended_) return traits_type::eof();
      ended_ = true;
      piece_ = "\r\nEND:VCARD\r\n";
    } else {
      piece_ = given_ == 0 ? start_ : "";
      while (piece_.size() < 4096) piece_ += repeated_;
    }
    given_ += piece_.size();
    setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
    return traits_type::to_int_type(piece_.front());
  }

  std::string start_, repeated_, piece_;
  std::size_t most_;
  std::size_t given_ = 0;
  bool ended_ = false;
};

TEST(VCardReaderTest, RefusesAValueAtItsLimitWhileItArrives) {
  // Each value (or line) goes on for 16 MB; the reader refuses it once it passes 64 KiB, having
  // read no more than a few of its 64 KiB pieces beyond.
  constexpr std::size_t kMost = 16 << 20;
  const std::string begin = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  const std::string tooLong = "card 1, line 3: a property over 65536 bytes";
  const struct {
    const char* name;
    std::string start, repeated;
    std::string message;
  } cases[] = {
      {"FoldedLines", begin + "FN:x", "\r\n " + std::string(100, 'x'), tooLong},
      {"FoldedWithTabs", begin + "ADR;HOME:;;", "\n\t" + std::string(30, 'y'), tooLong},
      {"SoftLineBreaks", begin + "FN;ENCODING=QUOTED-PRINTABLE:=", "\r\nabc=3D=", tooLong},
      {"EmptySoftLineBreaks", begin + "N;QUOTED-PRINTABLE:=", "\r\n=", tooLong},
      {"FoldedAfterAFoldedParameter", begin + "TEL;TYPE=cell\r\n ;PREF=1:5", "\r\n 55555", tooLong},
      {"OneEndlessLine", begin + "ORG:", "Acme ", tooLong},
      {"OneEndlessLineAfterAPhoto", begin + "PHOTO;ENCODING=b:AAAA\r\n BBBB\r\nTEL:", "5",
       "card 1, line 5: a property over 65536 bytes"},
      {"AHeaderWithoutEnd", begin + "X-", "PARAM;", "card 1, line 3: a line over 65536 bytes"},
      {"AnEndlessLineBeforeTheCard", "", "Name,",
       "line 1: \"Name,Name,Name,Name,Name,Name,Name,Name,...\" stands outside a card (a card starts with "
       "BEGIN:VCARD)"},
  };
  for (const auto& endless : cases) {
    EndlessValue buffer(endless.start, endless.repeated, kMost);
    std::istream in(&buffer);
    bulk::VCardReader reader(in);
    Contact contact;
    std::size_t number = 0;
    try {
      reader.next(contact, number);
      ADD_FAILURE() << endless.name << ": the card was taken";
    } catch (const bulk::VCardError& raised) {
      EXPECT_EQ(std::string(raised.what()), endless.message) << endless.name;
    }
    EXPECT_LT(buffer.given(), 4u * 64 * 1024) << endless.name;
  }
}

TEST(VCardReaderTest, PassesOverAFoldedPhotoOfAnySize) {
  EndlessValue buffer("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nPHOTO;ENCODING=b:", "\r\n " + std::string(75, 'A'),
                      8 << 20);
  std::istream in(&buffer);
  EXPECT_EQ(readAll(in), std::vector<std::string>{"Ann | ,,,, |  | home - | work - | other - |"});
}

TEST(VCardReaderTest, SaysWhenAValueWasReadAsWindows1252) {
  for (const auto& [text, windows] : {std::pair{card("FN:Jos\xC3\xA9"), false}, {card("FN:Jos\xE9"), true}}) {
    std::istringstream in(text);
    bulk::VCardReader reader(in);
    Contact contact;
    std::size_t number = 0;
    ASSERT_TRUE(reader.next(contact, number));
    EXPECT_EQ(contact.formattedName, "José");
    EXPECT_EQ(reader.readWindows1252(), windows);
  }
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::size_t cardsRead;  // before the error
  std::string message;
};

const ErrorCase kErrors[] = {
    {"TextBeforeTheFirstCard", "Name,Phone\r\n" + card("FN:A"), 0,
     "line 1: \"Name,Phone\" stands outside a card (a card starts with BEGIN:VCARD)"},
    {"TextBetweenCards", card("FN:A") + "\r\nhello\r\n", 1,
     "line 6: \"hello\" stands outside a card (a card starts with BEGIN:VCARD)"},
    {"CardNeverEnded", card("FN:A") + "BEGIN:VCARD\r\nFN:B\r\n", 1,
     "card 2, line 5: the card has no END:VCARD: the file ends inside it"},
    {"LineWithoutColon", card("FN:A\nN:B;C\nGarbage here"), 0,
     "card 1, line 5: \"Garbage here\" is no property: it has no colon"},
    {"UnknownCharacterSet", card("FN:A\nADR;CHARSET=NO-SUCH-SET:;;x;;;;"), 0,
     "card 1, line 4: the character set \"NO-SUCH-SET\" is not known"},
    {"BytesNotOfTheirCharacterSet", card("FN;CHARSET=UTF-8:Jos\xE9"), 0,
     "card 1, line 3: the value is not in its character set UTF-8"},
    // iconv passes a four-byte form beyond the last character of Unicode as UTF-8.
    {"BytesBeyondUnicodeInUtf8", card("FN;CHARSET=UTF-8:A\xF6\xAB\xBA\xAF"), 0,
     "card 1, line 3: the value is not in its character set UTF-8"},
    {"PropertyTooLong", card("FN:" + std::string(70000, 'x')), 0, "card 1, line 3: a property over 65536 bytes"},
    {"FoldedPropertyTooLong", card("FN:x" + [] {
                                     std::string folds;
                                     for (int i = 0; i < 1000; ++i) folds += "\n " + std::string(100, 'x');
                                     return folds;
                                   }()),
     0, "card 1, line 3: a property over 65536 bytes"},
    {"CardOfCountlessEmptyProperties", card(repeated("TEL:\n", 20000)), 0,
     "card 1, line 8193: the card holds over 1048576 bytes of names, addresses and numbers"},
    {"Utf16File", std::string("\xFF\xFE" "B\0E\0", 6), 0,
     "line 1: the file is in UTF-16; vCards are read in UTF-8 or the CHARSET each value names"},
};

TEST(VCardReaderTest, NamesTheCardAndLineOfWhatItCannotRead) {
  for (const ErrorCase& error : kErrors) {
    std::istringstream in(error.text);
    bulk::VCardReader reader(in);
    Contact contact;
    std::size_t number = 0;
    std::size_t read = 0;
    try {
      while (reader.next(contact, number)) ++read;
      ADD_FAILURE() << error.name << ": read to the end";
    } catch (const bulk::VCardError& raised) {
      EXPECT_EQ(raised.what(), error.message) << error.name;
    }
    EXPECT_EQ(read, error.cardsRead) << error.name;
  }
}

TEST(VCardReaderTest, TellsAVCardFromOtherFilesByItsFirstBytes) {
  const std::pair<std::string, bool> cases[] = {
      {"BEGIN:VCARD\r\n", true},       {"\xEF\xBB\xBF\r\n\r\n  begin:vcard", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "Begin:VCard", true}, {"name,line1\n", false},
      {"BEGIN:VCAL", false},           {"", false},
  };
  for (const auto& [bytes, vcard] : cases) EXPECT_EQ(bulk::startsWithVCard(bytes), vcard) << bytes;
}

}  // namespace
