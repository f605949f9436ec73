// 100,000 vCards imported by the program itself (`tagwell import cards.vcf`, the build with
// the shared system libraries), beside a bare C loop that creates the same number of label
// files of 128 bytes (peer_create), in the same run, on the same disk, each in a fresh
// directory, taking turns (bench/import_runs.h). The cards are as an address book exports
// them: names, an address, two numbers, an e-mail address and a note each, and a photo on
// every tenth. Prints each side's median wall time, their ratio, and the program's peak memory
// for all the cards and for a fifth of them, which should be the same.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/import_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCards = 100'000;
constexpr int kFewCards = 20'000;

const char* const kGiven[] = {"Anna", "Bernd", "Chloe", "David", "Emma", "Farid", "Greta", "Hugo", "Ines", "Jonas",
                              "Karin", "Luis", "Mona", "Nils", "Olga", "Paul", "Rita", "Sven", "Tara", "Uwe"};
const char* const kSyllables[] = {"ba", "ker", "lin", "mo", "ran", "sen", "tor", "vik", "wes", "zel",
                                  "dor", "fal", "gun", "hal", "jor", "kas", "lom", "nor", "pet", "ros"};

// A family name of three syllables: 8,000 of them, so that names collide about as often as
// in a real address book.
std::string familyName(int i) {
  std::string name = std::string(kSyllables[i % 20]) + kSyllables[(i / 20) % 20] + kSyllables[(i / 400) % 20];
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

void writeCards(const fs::path& file, int count) {
  std::ofstream out(file, std::ios::binary);
  const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(2000, 'A') + "\r\n";
  for (int i = 0; i < count; ++i) {
    const char* given = kGiven[(i / 8000) % 20];
    const std::string familyText = familyName(i);
    const char* family = familyText.c_str();
    char card[1024];
    std::snprintf(card, sizeof card,
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%s %s\r\nN:%s;%s;;;\r\nEMAIL;TYPE=INTERNET:p%d@example.com\r\n"
                  "TEL;TYPE=CELL:+1 555 %04d\r\nTEL;TYPE=WORK:+1 555 %04d\r\n"
                  "item1.ADR;TYPE=HOME:;Apt %d;%d Main Street;Springfield;IL;%05d;United States\r\n"
                  "item1.X-ABLabel:_$!<Home>!$_\r\nNOTE:Met at the conference\\, %d\r\n",
                  given, family, family, given, i, i % 10000, (i * 7) % 10000, i % 31, i % 997, i % 100000, i);
    out << card;
    if (i % 10 == 0) out << photo;
    out << "END:VCARD\r\n";
  }
}

}  // namespace

int main() {
  const fs::path base = fs::temp_directory_path() / ("tagwell-bench-vcard-" + std::to_string(::getpid()));
  fs::create_directories(base);
  const fs::path cards = base / "cards.vcf";
  writeCards(cards, kCards);
  const fs::path fewCards = base / "few.vcf";
  writeCards(fewCards, kFewCards);
  const int status = bench::importBesidePeer(TAGWELL_BINARY, PEER_CREATE, base, cards, kCards, fewCards, kFewCards,
                                             "vCard import of " + std::to_string(kCards) + " cards");
  fs::remove_all(base);
  return status;
}
