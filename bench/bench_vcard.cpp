// 100,000 vCards imported by the program itself (`tagwell import cards.vcf`, the build with
// the shared system libraries), beside a bare C loop that creates the same number of label
// files of 128 bytes (peer_create), in the same run, on the same disk, each in a fresh
// directory, taking turns. The cards are as an address book exports them: names, an address,
// two numbers, an e-mail address and a note each, and a photo on every tenth. Prints each
// side's median wall time and peak memory, their ratio, and the program's peak memory for a
// fifth of the cards, which should be the same.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/import_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCards = 100'000;
constexpr int kFewCards = 20'000;
constexpr int kRuns = 5;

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

// The program or the peer run in `dir`, which it must leave with `files` files.
bench_support::ChildRun runIn(const fs::path& dir, const std::vector<std::string>& argv, int files) {
  const bench_support::ChildRun run = bench_support::runChild(argv, dir);
  if (run.files != static_cast<std::size_t>(files)) {
    std::fprintf(stderr, "%s made %zu files, not %d\n", argv[0].c_str(), run.files, files);
    std::exit(1);
  }
  return run;
}

}  // namespace

int main() {
  using bench_support::median;
  const fs::path base = fs::temp_directory_path() / ("tagwell-bench-vcard-" + std::to_string(::getpid()));
  fs::create_directories(base);
  const fs::path cards = base / "cards.vcf";
  writeCards(cards, kCards);
  const fs::path fewCards = base / "few.vcf";
  writeCards(fewCards, kFewCards);
  const fs::path importDir = base / "import";
  const fs::path peerDir = base / "peer";
  std::vector<double> program, peer, ratios;
  long programPeak = 0, peerPeak = 0;
  for (int run = 0; run < kRuns; ++run) {
    const bench_support::ChildRun a =
        runIn(importDir, {TAGWELL_BINARY, "import", "--quiet", "--home-country", "US", cards.string()}, kCards);
    const bench_support::ChildRun b = runIn(peerDir, {PEER_CREATE, std::to_string(kCards)}, kCards);
    program.push_back(a.seconds);
    peer.push_back(b.seconds);
    ratios.push_back(a.seconds / b.seconds);
    programPeak = std::max(programPeak, a.peakKiB);
    peerPeak = std::max(peerPeak, b.peakKiB);
  }
  const long fewPeak =
      runIn(importDir, {TAGWELL_BINARY, "import", "--quiet", "--home-country", "US", fewCards.string()}, kFewCards)
          .peakKiB;
  const double megabytes = static_cast<double>(fs::file_size(cards)) / 1e6;
  fs::remove_all(base);
  std::printf("vCard import of %d cards (a file of %.1f MB), %d runs taking turns, medians:\n", kCards, megabytes,
              kRuns);
  std::printf("  tagwell import   %7.3f s   peak %6.1f MiB\n", median(program), programPeak / 1024.0);
  std::printf("  bare C loop      %7.3f s   peak %6.1f MiB\n", median(peer), peerPeak / 1024.0);
  std::printf("  ratio            %7.2f     (the goal: at most 1.3)\n", median(ratios));
  std::printf("  tagwell import of %d cards: peak %.1f MiB\n", kFewCards, fewPeak / 1024.0);
  return 0;
}
