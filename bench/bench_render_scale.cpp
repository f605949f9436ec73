// The emulated printer at scale, each figure a separate run of the tagwell-render program of
// this build (the build users get: shared system libraries): 1,000,000 labels as TAGWELL
// prints them, on avery-5160 sheets and on continuous stock, with the peak memory (VmHWM, from
// the kernel's account of the finished child) and the time; then, in the same run, 10,000
// addresses on avery-5160 through tagwell-render and through glabels-3-batch (Debian's
// glabels) as the peer, when it is installed, and through TAGWELL's own import and print to a
// pdf: port. The goals: a million labels under 30 s and 16 MB on avery-5160, under 60 s and
// 64 MB on continuous stock (a page a label), with what memory still grows a label beside;
// tagwell-render at most 1/100 of the peer's time, import and print at most 1/40.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  double seconds = 0;  // wall clock
  double cpuSeconds = 0;
  long peakKb = 0;  // VmHWM of the child
};

// Runs the program with its arguments, standard output and error to /dev/null.
Run measure(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null != nullptr) {
      ::dup2(::fileno(null), STDOUT_FILENO);
      ::dup2(::fileno(null), STDERR_FILENO);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  Run run;
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKb = usage.ru_maxrss;
  return run;
}

// A realistic address, different for each label.
struct Address {
  std::string name, street, town, state;
};
Address address(int i) {
  static const char* const kFirst[] = {"JOHN", "MARY", "ROBERT", "PATRICIA", "MICHAEL", "LINDA", "DAVID", "SUSAN"};
  static const char* const kLast[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS"};
  static const char* const kStreets[] = {"MAIN STREET", "OAK AVENUE", "MAPLE DRIVE", "CEDAR LANE", "ELM ROAD"};
  static const char* const kTowns[] = {"SPRINGFIELD", "RIVERSIDE", "FRANKLIN", "GREENVILLE", "BRISTOL"};
  return {std::string(kFirst[i % 8]) + " " + kLast[(i / 8) % 8] + " " + std::to_string(i),
          std::to_string(100 + i % 9000) + " " + kStreets[i % 5], kTowns[(i / 5) % 5],
          "IL " + std::to_string(62000 + i % 999)};
}

// The bytes TAGWELL prints for the labels: four lines and two empty ones each.
void writeStream(const fs::path& path, int labels) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 1; i <= labels; ++i) {
    const Address a = address(i);
    out << a.name << "\r\n" << a.street << "\r\n" << a.town << "\r\n" << a.state << "\r\n\r\n\r\n";
  }
}

void writeCsv(const fs::path& path, int labels) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 1; i <= labels; ++i) {
    const Address a = address(i);
    out << a.name << "," << a.street << "," << a.town << "," << a.state << "\n";
  }
}

// A gLabels document: the four fields of each CSV row as four lines of monospace text on an
// avery-5160 label, merged from the file.
void writeGlabelsDocument(const fs::path& path, const fs::path& csv) {
  std::ofstream out(path, std::ios::binary);
  out << R"(<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Avery" part="5160" size="US-Letter" description="Address labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="189pt" height="72pt" round="4.5pt" x_waste="0pt" y_waste="0pt">
      <Markup-margin size="4.5pt"/>
      <Layout nx="3" ny="10" x0="11.25pt" y0="36pt" dx="200.25pt" dy="72pt"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text x="4.5pt" y="4.5pt" w="180pt" h="63pt" justify="Left" valign="Top" auto_shrink="False" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span color="0xff" font_family="DejaVu Sans Mono" font_size="10" font_weight="Regular" font_italic="False" line_spacing="1">
        <Field name="1"/><NL/><Field name="2"/><NL/><Field name="3"/><NL/><Field name="4"/>
      </Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Comma" src=")"
      << csv.string() << R"("/>
</Glabels-document>
)";
}

void report(const char* what, const Run& run) {
  std::printf("%-44s %8.2f s wall %8.2f s cpu %8.1f MB peak (VmHWM)%s\n", what, run.seconds, run.cpuSeconds,
              static_cast<double>(run.peakKb) / 1024, run.status == 0 ? "" : "  FAILED");
}

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    if (::access((dirs.substr(at, colon - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = colon + 1;
  }
  return false;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tagwell-bench-render-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string render = TAGWELL_RENDER_BINARY;
  int failures = 0;

  constexpr int kMillion = 1'000'000;
  constexpr int kQuarter = kMillion / 4;
  writeStream(dir / "million.prn", kMillion);
  writeStream(dir / "quarter.prn", kQuarter);
  struct Goal {
    const char* stock;
    double seconds;
    long peakKb;
  };
  for (const Goal goal : {Goal{"avery-5160", 30, 16 * 1024}, Goal{"continuous", 60, 64 * 1024}}) {
    const auto drawn = [&](const char* stream) {
      return measure({render, "--stock", goal.stock, "-o", (dir / "million.pdf").string(), (dir / stream).string()});
    };
    const Run run = drawn("million.prn");
    report((std::string("tagwell-render, 1,000,000 labels, ") + goal.stock).c_str(), run);
    if (run.status != 0 || run.seconds > goal.seconds || run.peakKb > goal.peakKb) ++failures;
    // What still grows with the stream: the peak of a quarter of it against the whole's.
    const Run quarter = drawn("quarter.prn");
    report((std::string("tagwell-render, 250,000 labels, ") + goal.stock).c_str(), quarter);
    std::printf("  grows %.1f bytes a label from 250,000 to 1,000,000\n",
                static_cast<double>(run.peakKb - quarter.peakKb) * 1024 / (kMillion - kQuarter));
    fs::remove(dir / "million.pdf");
  }
  fs::remove(dir / "million.prn");
  fs::remove(dir / "quarter.prn");

  constexpr int kPeerLabels = 10'000;
  writeStream(dir / "addresses.prn", kPeerLabels);
  const Run own = measure({render, "--stock", "avery-5160", "-o", (dir / "own.pdf").string(), (dir / "addresses.prn").string()});
  report("tagwell-render, 10,000 labels, avery-5160", own);
  writeCsv(dir / "addresses.csv", kPeerLabels);
  // Import into a folder of its own, then every label printed as one print job to pdf:.
  fs::create_directories(dir / "labels");
  const std::string labels = (dir / "labels").string();
  const Run imported = measure({"sh", "-c",
                                "cd '" + labels + "' && TAGWELL_RENDER='" + render + "' TAGWELL_STOCK=avery-5160 " +
                                    "TAGWELL_LPT1='pdf:" + (dir / "printed.pdf").string() + "' && export TAGWELL_RENDER " +
                                    "TAGWELL_STOCK TAGWELL_LPT1 && '" + TAGWELL_BINARY +
                                    "' import -q --columns line1,line2,line3,line4 ../addresses.csv && '" +
                                    TAGWELL_BINARY + "' print *.TGW"});
  std::printf("%-44s %8.2f s wall\n", "tagwell import + print to pdf:, 10,000 labels", imported.seconds);
  if (imported.status != 0) ++failures;
  if (onPath("glabels-3-batch")) {
    writeGlabelsDocument(dir / "addresses.glabels", dir / "addresses.csv");
    const Run peer = measure({"glabels-3-batch", "-o", (dir / "peer.pdf").string(), (dir / "addresses.glabels").string()});
    report("glabels-3-batch, 10,000 labels, avery-5160", peer);
    if (peer.status == 0 && own.status == 0) {
      std::printf("tagwell-render takes 1/%.0f of glabels-3-batch's time (goal: at most 1/100)\n", peer.seconds / own.seconds);
      std::printf("tagwell import + print takes 1/%.0f of it (goal: at most 1/40)\n", peer.seconds / imported.seconds);
    }
  } else {
    std::printf("glabels-3-batch is not installed (Debian's glabels): no peer figure\n");
  }
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
