// tagwell-render as a command: its options, its outputs (standard output, a file, PNG files
// a page) and its exit statuses: 0, 1 for a failure to read or write, 2 for a bad option or
// an unknown stock.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/needs.h"
#include "tests/support/poppler.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/zpl_decoder.h"

namespace {

namespace fs = std::filesystem;

// Runs the render command through the shell in a temporary folder and hands back its exit status
// and both output streams as an Outcome, in which a status of -1 means that the shell did not end
// normally. Input and outputs pass through in.prn, out.bin and err.txt in that folder, so each run
// overwrites the results of the one before. Tests look at the status first and then at the files
// or pages. The refusals are a table of cases for one test, while the successes have a test for
// each kind of output.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Read in binary, so PDF and PNG bytes come through unchanged. A file that can't be opened gives
// an empty string, the same as an empty file.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class RenderCommand : public testing::Test {
 protected:
  // Runs the command with `input` on its standard input, in the test's folder.
  Outcome run(const std::vector<std::string>& arguments, const std::string& input = "",
              const std::string& environment = "") {
    // The temporary stream is closed at the end of this statement, so the input is complete on
    // disk before the command starts.
    std::ofstream(dir_ / "in.prn", std::ios::binary) << input;
    // The environment goes in unquoted, because the shell must read it as an assignment such as
    // NAME=value for this one command; folder, program and arguments are quoted so that they
    // arrive as single words.
    std::string command = "cd " + poppler::shellQuoted(dir_.string()) + " && " + environment + " " +
                          poppler::shellQuoted(TAGWELL_RENDER_BINARY);
    for (const std::string& a : arguments) command += " " + poppler::shellQuoted(a);
    command += " <in.prn >out.bin 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(dir_ / "out.bin"), contents(dir_ / "err.txt")};
  }
  fs::path file(const std::string& name) const { return folder_ / name; }

  // Has to stay above dir_: members are initialized in the order of declaration, and dir_ refers
  // to the path this object holds.
  testing_support::TemporaryFolder folder_{"tagwell-render"};
  const fs::path& dir_ = folder_.path();
};

// Four lines of text and two empty ones, six lines a label. Two of these in a row are therefore
// two labels.
const std::string kLabel = "JOHN SMITH\r\n12 HIGH STREET\r\nSPRINGFIELD\r\nIL 62701\r\n\r\n\r\n";

struct RenderRefusal {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  // A part of the message on stderr, enough to show that the command refused for this reason and
  // not for another.
  const char* told;
  const char* environment = "";
};

void PrintTo(const RenderRefusal& c, std::ostream* out) { *out << c.name; }

class RenderRefusalTest : public RenderCommand, public testing::WithParamInterface<RenderRefusal> {};

TEST_P(RenderRefusalTest, ExitsWithItsStatusAndSaysWhy) {
  const RenderRefusal& c = GetParam();
  const Outcome o = run(c.arguments, kLabel, c.environment);
  EXPECT_EQ(o.status, c.status);
  EXPECT_THAT(o.err, testing::StartsWith("tagwell-render: "));
  EXPECT_THAT(o.err, testing::HasSubstr(c.told));
  EXPECT_EQ(o.out, "") << "nothing half made on standard output";
}

INSTANTIATE_TEST_SUITE_P(
    Options, RenderRefusalTest,
    testing::Values(RenderRefusal{"UnknownStock", {"--stock=avery-0000"}, 2,
                                  "unknown stock \"avery-0000\"; tagwell-render --list-stock lists the stock known"},
                    RenderRefusal{"UnknownStockByItsLetter", {"-s", "avery-0000"}, 2, "-s: unknown stock"},
                    RenderRefusal{"UnknownFit", {"--fit=squeeze"}, 2, "--fit: \"squeeze\" is not narrow, cut or none"},
                    RenderRefusal{"UnknownLabelStarts", {"--label-starts=some"}, 2, "--label-starts: \"some\""},
                    RenderRefusal{"OffsetWithoutUnits", {"--offset", "1,2"}, 2, "--offset: \"1,2\""},
                    RenderRefusal{"OffsetOfOneLength", {"--offset=1mm"}, 2, "--offset"},
                    RenderRefusal{"MarginsOfTwoSides", {"--margins=1mm,2mm"}, 2,
                                  "--margins: \"1mm,2mm\" is not T,R,B,L"},
                    RenderRefusal{"MarginsLeavingNothing", {"--margins=0.5in"}, 2,
                                  "--margins: the margins (12.70 mm at the top, 12.70 mm at the right, 12.70 mm at "
                                  "the bottom and 12.70 mm at the left) leave nothing of the continuous page"},
                    RenderRefusal{"StartZero", {"--start=0"}, 2, "--start: \"0\""},
                    RenderRefusal{"StartPastTheSheet", {"--stock=avery-5160", "--start=31"}, 2, "holds 30 labels"},
                    RenderRefusal{"StartOnARoll", {"--start=2"}, 2, "holds 1 label"},
                    RenderRefusal{"UnknownModel", {"--model=12-pin"}, 2, "not 9-pin or 24-pin"},
                    // A value refused names its option as it was typed.
                    RenderRefusal{"UnknownFormat", {"-f", "jpg"}, 2, "-f: \"jpg\" is not pdf, png or zpl"},
                    RenderRefusal{"UnknownFormatAbbreviated", {"--form=jpg"}, 2, "--form: \"jpg\" is not pdf, png or zpl"},
                    RenderRefusal{"ResolutionTooLow", {"--format=png", "--dpi=5", "-o", "x"}, 2, "--dpi"},
                    RenderRefusal{"NoPrintheadsResolution", {"--format=zpl", "--dpi=250", "-o", "x"}, 2,
                                  "--dpi: \"250\" is not a Zebra printhead's resolution; give 203, 300 or 600"},
                    RenderRefusal{"UnknownOption", {"--colour"}, 2, "unrecognized option \"--colour\""},
                    RenderRefusal{"OptionWithoutItsValue", {"--stock"}, 2, "option \"--stock\" needs an argument"},
                    RenderRefusal{"TwoFiles", {"a.prn", "b.prn"}, 2, "more than one FILE"},
                    RenderRefusal{"PngWithoutOutput", {"--format=png"}, 2, "need -o OUTPUT"},
                    RenderRefusal{"MissingInput", {"nothing-here.prn"}, 1, "cannot read nothing-here.prn"},
                    RenderRefusal{"UnwritableOutput", {"-o", "no/such/folder/out.pdf"}, 1,
                                  "cannot write no/such/folder/out.pdf: No such file or directory"},
                    RenderRefusal{"NoTemplateFolder", {"--stock=dymo-99010"}, 1, "glabels-data",
                                "TAGWELL_TEMPLATES=/nonexistent"}),
    [](const testing::TestParamInfo<RenderRefusal>& info) { return std::string(info.param.name); });

TEST_F(RenderCommand, HelpAndVersionAnswerOnStandardOutput) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, testing::StartsWith("Usage: tagwell-render [OPTION]... [FILE]\n"));
  EXPECT_EQ(run({"-h"}).out, help.out);
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, testing::MatchesRegex("tagwell-render [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST_F(RenderCommand, StandardInputBecomesAPdfOnStandardOutputOrInTheFileNamed) {
  const Outcome toStdout = run({}, kLabel + kLabel);
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  std::ofstream(file("piped.pdf"), std::ios::binary) << toStdout.out;
  EXPECT_EQ(poppler::info(file("piped.pdf").string())->pages, 2);

  // Here the input is named as FILE; run has written in.prn to the same folder. Two labels fit on
  // one sheet of 30, hence a single page, and 8.5 x 11 inches at 72 points an inch are 612 x 792.
  const Outcome toFile = run({"--stock", "avery-5160", "-o", "sheet.pdf", "in.prn"}, kLabel + kLabel);
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  const auto info = poppler::info(file("sheet.pdf").string());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 1);
  EXPECT_EQ(info->pageSize, "612 x 792 pts");
}

// ZPL: every label a format in the one file, at the printhead's dots.
TEST_F(RenderCommand, ZplIsAFormatALabelInOneFileAtThePrintheadsDots) {
  const Outcome o = run({"--format=zpl", "-o", "labels.zpl"}, kLabel + kLabel + kLabel);
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string zpl = contents(file("labels.zpl"));
  const std::vector<zpl_reading::Format> formats = zpl_reading::formatsOf(zpl);
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0].printWidth, 711);  // continuous stock's 88.9 mm at 8 dots a millimetre
  EXPECT_TRUE(formats[0].graphic) << formats[0].fault;
  const Outcome finer = run({"-f", "zpl", "--dpi", "600"}, kLabel);
  EXPECT_EQ(finer.status, 0) << finer.err;
  const std::vector<zpl_reading::Format> fine = zpl_reading::formatsOf(finer.out);
  ASSERT_EQ(fine.size(), 1u) << "on standard output";
  EXPECT_EQ(fine[0].printWidth, 2133);
}

TEST_F(RenderCommand, PngFilesAreOneAPageNamedAfterTheOutput) {
  const Outcome o = run({"--format=png", "--dpi=50", "-o", "labels.png"}, kLabel + kLabel);
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* name : {"labels-1.png", "labels-2.png"}) {
    // These eight bytes are the signature that opens a PNG file.
    EXPECT_EQ(contents(file(name)).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
  }
  // Two labels make two pages, so there is no third file, and the page number goes before the
  // extension instead of after the whole name.
  EXPECT_FALSE(fs::exists(file("labels-3.png")));
  EXPECT_FALSE(fs::exists(file("labels.png-1.png")));
}

TEST_F(RenderCommand, ListsTheStockOneNameALineWithItsSize) {
  const Outcome o = run({"--list-stock"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> lines;
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // An assertion that stops the test, since lines[0] is read next and would not exist in an empty
  // list.
  ASSERT_GT(lines.size(), 500u);
  EXPECT_THAT(lines[0], testing::StartsWith("continuous  3.5 x 0.9375 in"));
  EXPECT_THAT(lines, testing::Contains(testing::StartsWith("avery-5160  2.625 x 1 in (66.67 x 25.4 mm), 30 on a 8.5 x 11 in sheet")));
  EXPECT_THAT(lines, testing::Contains(testing::StartsWith("dymo-99010  1.102 x 3.504 in (28 x 89 mm), one a page")));
  // The blank after the name keeps out longer names that begin with the same characters.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("avery-5160 "); }), 1)
      << "a built-in stock is listed once";
}

TEST_F(RenderCommand, RefusesToWritePdfOntoATerminal) {
  // script(1) gives the command a pseudo-terminal for its output.
  std::ofstream(dir_ / "in.prn", std::ios::binary) << kLabel;
  const std::string command = "cd " + poppler::shellQuoted(dir_.string()) + " && script -qec " +
                              poppler::shellQuoted(poppler::shellQuoted(TAGWELL_RENDER_BINARY) + " in.prn") +
                              " /dev/null >out.bin 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string shown = contents(dir_ / "out.bin");
  EXPECT_THAT(shown, testing::HasSubstr("tagwell-render: standard output is a terminal; use -o FILE or redirect"));
  EXPECT_THAT(shown, testing::Not(testing::HasSubstr("%PDF")));
}

TEST_F(RenderCommand, AnOutputThatCannotBeWrittenIsAFailure) {
  const struct {
    std::vector<std::string> arguments;
    const char* told;
  } cases[] = {
      {{"--help"}, "tagwell-render: write error: No space left on device\n"},
      {{"--version"}, "tagwell-render: write error: No space left on device\n"},
      {{"--list-stock"}, "cannot write"},
      {{"in.prn"}, "cannot write"},
  };
  for (const auto& [arguments, told] : cases) {
    std::string command = "cd " + poppler::shellQuoted(dir_.string()) + " && " + poppler::shellQuoted(TAGWELL_RENDER_BINARY);
    for (const std::string& a : arguments) command += " " + a;
    std::ofstream(dir_ / "in.prn", std::ios::binary) << kLabel;
    command += " >/dev/full 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << arguments[0];
    EXPECT_THAT(contents(dir_ / "err.txt"), testing::HasSubstr(told)) << arguments[0];
  }
}

// Standard input, read twice on sheets, is kept in a temporary file: one that cannot be
// written (here over the limit of a file's size) is said as such, not as a failure to read.
TEST_F(RenderCommand, AStandardInputThatCannotBeKeptIsSaidSo) {
  std::string labels;
  while (labels.size() < 200'000) labels += kLabel;
  const Outcome kept = run({"--stock=avery-5160", "-o", "out.pdf", "-"}, labels, "trap '' XFSZ; ulimit -f 64;");
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "tagwell-render: cannot keep standard input in a temporary file to read it twice: File too large\n");
  EXPECT_FALSE(fs::exists(file("out.pdf")));
}

// A print run as the program sends it: the first label's line of 80 characters takes two
// printer lines.
std::string runWithALongLine() {
  return "ANN " + std::string(76, 'E') + "\r\n\r\nEIGHTY ROAD\r\n\r\n\r\n\r\n\r\n" + kLabel;
}

double topOf(const std::vector<poppler::Word>& words, const std::string& text) {
  for (const poppler::Word& w : words) {
    if (w.text == text) return w.yMin;
  }
  ADD_FAILURE() << text << " not found";
  return -1;
}

TEST_F(RenderCommand, ATagwellStreamPutsEachLabelOnASheetLabelOfItsOwn) {
  // 1 inch is 72 points: the second label's first line at its label's top, one inch below
  // the first's; with the label starts refused, a line lower, as on the printer's paper.
  for (const bool fromStandardInput : {true, false}) {
    const Outcome own = run({"--stock=avery-5160", "-o", "own.pdf", fromStandardInput ? "-" : "in.prn"}, runWithALongLine());
    ASSERT_EQ(own.status, 0) << own.err;
    const auto words = poppler::words(file("own.pdf").string());
    EXPECT_NEAR(topOf(words, "JOHN"), topOf(words, "ANN"), 0.05) << "the same row of labels";
  }
  const Outcome paper = run({"--stock=avery-5160", "--label-starts=none", "-o", "paper.pdf"}, runWithALongLine());
  ASSERT_EQ(paper.status, 0) << paper.err;
  const auto own = poppler::words(file("own.pdf").string());
  const auto drifted = poppler::words(file("paper.pdf").string());
  EXPECT_NEAR(topOf(drifted, "JOHN") - topOf(own, "JOHN"), 12, 0.05);
}

// On continuous stock too: each label of the stream on a page of its own at the top, however
// many printer lines the one before took; with the label starts refused, the roll's drift.
TEST_F(RenderCommand, ATagwellStreamPutsEachLabelOnAContinuousLabelOfItsOwn) {
  std::string stream;
  for (int i = 0; i < 3; ++i) stream += runWithALongLine();
  const Outcome labels = run({"-o", "own.pdf"}, stream);
  ASSERT_EQ(labels.status, 0) << labels.err;
  const Outcome paper = run({"--label-starts=none", "-o", "paper.pdf"}, stream);
  ASSERT_EQ(paper.status, 0) << paper.err;
  const auto pageAndTop = [](const std::vector<poppler::Word>& words) {
    std::vector<std::pair<int, double>> found;
    for (const poppler::Word& w : words) {
      if (w.text == "JOHN" || w.text == "ANN") found.emplace_back(w.page, w.yMin);
    }
    return found;
  };
  const auto own = pageAndTop(poppler::words(file("own.pdf").string()));
  ASSERT_EQ(own.size(), 6u);
  for (std::size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(own[i].first, static_cast<int>(i)) << "a page a label";
    EXPECT_NEAR(own[i].second, own[0].second, 0.05) << "each at its label's top";
  }
  const auto drifted = pageAndTop(poppler::words(file("paper.pdf").string()));
  ASSERT_EQ(drifted.size(), 6u);
  EXPECT_NEAR(drifted[1].second - drifted[0].second, 12, 0.05) << "a line lower, as on the printer's paper";
  EXPECT_NEAR(drifted[3].second - drifted[0].second, 24, 0.5) << "two lines lower (its glyphs a little shorter)";
  EXPECT_THAT(paper.err, testing::HasSubstr("label 4 (\"JOHN SMITH\"): lines set closer, at 7.4 lines an inch"))
      << "two lines of drift push the fourth line below the label's foot: the lines are set closer, and it is said";
}

TEST_F(RenderCommand, ReportsEachFittedLabelOnStandardError) {
  const std::string stream = kLabel + "2300 WASHINGTON BLVD, APT 23\r\n\r\n\r\n\r\n\r\n\r\n";
  const Outcome narrow = run({"--stock=avery-5160", "-o", "narrow.pdf"}, stream);
  ASSERT_EQ(narrow.status, 0) << narrow.err;
  EXPECT_EQ(narrow.err, "tagwell-render: label 2 (\"2300 WASHINGTON BLVD, APT 23\"): narrowed to 11.2 characters an inch\n");
  EXPECT_EQ(poppler::info(file("narrow.pdf").string())->subject, "2 labels, 1 narrowed, none wrapped, none cut");
  const Outcome cut = run({"--stock=avery-5160", "--fit=cut", "-o", "cut.pdf"}, stream);
  EXPECT_EQ(cut.err, "tagwell-render: label 2 (\"2300 WASHINGTON BLVD, APT 23\"): cut at the label's edge\n");
  EXPECT_THAT(poppler::pageTexts(file("cut.pdf").string()).at(0), testing::Not(testing::HasSubstr("APT 23")));
  const Outcome png = run({"--stock=avery-5160", "--format=png", "--dpi=20", "-o", "p"}, stream);
  EXPECT_THAT(png.err, testing::HasSubstr("label 2 (\"2300 WASHINGTON BLVD, APT 23\"): narrowed"));
}

// What is not a regular file at an output's name is written in place, never replaced by a
// file: a FIFO's reader gets the PDF or the picture, a null device takes it, a socket or a
// folder is a failure that names it. Each stays what it was.
struct NonRegularOutputCase {
  testing_support::NonRegular kind;
  bool png;
  int status;
  const char* told;  // on standard error, for a failure
};

void PrintTo(const NonRegularOutputCase& c, std::ostream* out) { *out << nameOf(c.kind) << (c.png ? " (PNG)" : ""); }

class RenderNonRegularOutputTest : public RenderCommand, public testing::WithParamInterface<NonRegularOutputCase> {};

TEST_P(RenderNonRegularOutputTest, IsWrittenInPlaceAndStaysWhatItWas) {
  const NonRegularOutputCase& c = GetParam();
  const std::string name = c.png ? "labels-1.png" : "out.pdf";
  if (!testing_support::makeNonRegular(file(name), c.kind)) TAGWELL_NEEDS("cannot make a " << nameOf(c.kind));
  // A FIFO's reader, which takes whatever comes until the writer closes it.
  std::string read;
  std::thread reader;
  if (c.kind == testing_support::NonRegular::Fifo) {
    reader = std::thread([&] {
      const int fd = ::open(file(name).c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        read.append(buffer, static_cast<std::size_t>(n));
      }
      if (fd >= 0) ::close(fd);
    });
  }
  const Outcome o = run(c.png ? std::vector<std::string>{"--format=png", "--dpi=20", "-o", "labels.png"}
                              : std::vector<std::string>{"-o", "out.pdf"},
                        kLabel);
  if (reader.joinable()) {
    // A reader still waiting for a writer is let go.
    const int unblock = ::open(file(name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (unblock >= 0) ::close(unblock);
    reader.join();
  }
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_THAT(o.err, testing::HasSubstr(c.told));
  EXPECT_TRUE(testing_support::isStill(file(name), c.kind));
  if (c.kind == testing_support::NonRegular::Fifo) {
    EXPECT_EQ(read.substr(0, 4), c.png ? "\x89PNG" : "%PDF");
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_THAT(names, testing::UnorderedElementsAre("in.prn", "out.bin", "err.txt", name)) << "no file beside it";
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, RenderNonRegularOutputTest,
    testing::Values(NonRegularOutputCase{testing_support::NonRegular::Fifo, false, 0, ""},
                    NonRegularOutputCase{testing_support::NonRegular::Fifo, true, 0, ""},
                    NonRegularOutputCase{testing_support::NonRegular::NullDevice, false, 0, ""},
                    NonRegularOutputCase{testing_support::NonRegular::NullDevice, true, 0, ""},
                    NonRegularOutputCase{testing_support::NonRegular::Socket, false, 1,
                                      "tagwell-render: cannot write out.pdf: No such device or address"},
                    NonRegularOutputCase{testing_support::NonRegular::Folder, true, 1,
                                      "tagwell-render: cannot write labels-1.png: Is a directory"}),
    [](const testing::TestParamInfo<NonRegularOutputCase>& info) {
      return testNameOf(info.param.kind) + (info.param.png ? "Png" : "Pdf");
    });

// A name of standard output, as /dev/stdout is one, leads to where standard output goes; the
// name itself stays.
TEST_F(RenderCommand, ANameOfStandardOutputWritesToStandardOutput) {
  fs::create_symlink("/proc/self/fd/1", file("stdout"));
  const Outcome o = run({"-o", "stdout"}, kLabel);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, 5), "%PDF-");
  EXPECT_TRUE(fs::is_symlink(file("stdout")));
}

}  // namespace
