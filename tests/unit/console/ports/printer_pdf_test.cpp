// The pdf: port: the emulated printer in its helper process (the tagwell-render of this
// build), the PDF file it keeps read back with poppler-utils, the settings it refuses at
// start, and helpers that go wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "console/printer.h"
#include "console/ports/port_settings.h"
#include "protocol/frames.h"
#include "protocol/messages.h"
#include "tests/support/needs.h"
#include "tests/support/poppler.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/console/ports/printer_test_support.h"

namespace {

namespace fs = std::filesystem;
using console::Printer;
using printer_testing::environmentOf;
using printer_testing::errorOf;
using printer_testing::Variables;

// Each test drives a printer through its public calls and judges the outcome from outside: by the
// PDF read back, the folder's contents, the error numbers and the start messages. Settings go in
// as a map of variables, from which openPrinterPorts makes the ports; the first becomes the
// Printer under test. Text reaches the file only when endJob is called or the printer goes, so the
// tests look at the file after one of these. Faults in the helper or in the replacing of the file
// show up at a later print call. Shell scripts take the helper's place where it must misbehave.
class Folder {
 public:
  // Only joins the names; nothing is created here, so a test can tell whether the port made the
  // file.
  std::string file(const std::string& name) const { return (folder_ / name).string(); }

 private:
  testing_support::TemporaryFolder folder_{"tagwell-pdf"};
};

// The settings of a pdf: port on LPT1, with the helper of this build unless one is given.
Variables pdfSettings(const std::string& target, Variables more = {}) {
  // emplace keeps a key that is already there, so a TAGWELL_RENDER given in `more` wins over the
  // helper of this build.
  more.emplace("TAGWELL_LPT1", target);
  more.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
  return more;
}

// Takes the LPT1 port out of the setup; the rest of the setup is dropped on return.
Printer printerFor(const Variables& variables) {
  console::PrinterSetup setup = console::openPrinterPorts(environmentOf(variables));
  return Printer(std::move(setup.ports[0]));
}

// Six lines, the last two empty, fill one label, so the next call starts at the top of the next
// one. The position checks for FIRST and SECOND rely on this.
void printLabel(Printer& printer, const std::string& first) {
  for (const std::string& line : {first, std::string("12 HIGH STREET"), std::string("SPRINGFIELD"),
                                  std::string("IL 62701"), std::string(), std::string()}) {
    printer.printText(console::Text(line.begin(), line.end()));
    printer.endLine();
  }
}

// Gives 0 when the file cannot be looked at.
ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// ---- Settings refused at start ----

struct BadSetting {
  const char* name;
  Variables variables;  // besides a pdf: port on LPT1
  const char* told;     // the start of the message
};

// googletest finds this by argument lookup and shows the case's name in its output instead of the
// raw bytes of the struct.
void PrintTo(const BadSetting& c, std::ostream* out) { *out << c.name; }

class BadPdfSettingTest : public testing::TestWithParam<BadSetting> {};

TEST_P(BadPdfSettingTest, StopsTheStartWithAMessageNamingTheVariable) {
  const Folder folder;
  Variables variables = GetParam().variables;
  variables.emplace("TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf"));
  // The HelperNotThere case brings its own TAGWELL_RENDER, which emplace leaves in place.
  variables.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
  // Stays empty when nothing is thrown, and then the prefix check below fails.
  std::string message;
  try {
    console::openPrinterPorts(environmentOf(variables));
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_THAT(message, testing::StartsWith(GetParam().told));
  // A value's control bytes must not reach the user's terminal raw; StockWithEscapes expects the
  // escape byte spelled out as \x1b.
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.file("labels.pdf")));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BadPdfSettingTest,
    testing::Values(
        BadSetting{"UnknownStock", {{"TAGWELL_STOCK", "avery-0000"}}, "TAGWELL_STOCK: unknown stock \"avery-0000\""},
        BadSetting{"EmptyStock", {{"TAGWELL_STOCK", ""}}, "TAGWELL_STOCK: is set but empty"},
        BadSetting{"StockWithEscapes", {{"TAGWELL_STOCK", "x\x1b[2J"}}, "TAGWELL_STOCK: unknown stock \"x\\x1b[2J\""},
        BadSetting{"OffsetWithoutUnits", {{"TAGWELL_STOCK_OFFSET", "1,2"}}, "TAGWELL_STOCK_OFFSET: \"1,2\" is not X,Y"},
        BadSetting{"StartPastTheSheet", {{"TAGWELL_STOCK", "avery-5160"}, {"TAGWELL_STOCK_START", "31"}},
                   "TAGWELL_STOCK_START: the start label 31"},
        BadSetting{"StartNotANumber", {{"TAGWELL_STOCK_START", "first"}}, "TAGWELL_STOCK_START: \"first\""},
        BadSetting{"UnknownModel", {{"TAGWELL_PRINTER_MODEL", "12-pin"}}, "TAGWELL_PRINTER_MODEL: \"12-pin\""},
        BadSetting{"UnknownFit", {{"TAGWELL_STOCK_FIT", "squeeze"}}, "TAGWELL_STOCK_FIT: \"squeeze\" is not narrow"},
        BadSetting{"MarginsWithoutUnits", {{"TAGWELL_STOCK_MARGINS", "1,2,3,4"}},
                   "TAGWELL_STOCK_MARGINS: \"1,2,3,4\" is not T,R,B,L"},
        BadSetting{"MarginsLargerThanTheLabel", {{"TAGWELL_STOCK", "dymo-99010"}, {"TAGWELL_STOCK_MARGINS", "0.6in"}},
                   "TAGWELL_STOCK_MARGINS: the margins (15.24 mm at the top, 15.24 mm at the right, 15.24 mm at the "
                   "bottom and 15.24 mm at the left) leave nothing of the dymo-99010 page to print on"},
        BadSetting{"HelperNotThere", {{"TAGWELL_RENDER", "/nonexistent/tagwell-render"}}, "TAGWELL_RENDER: "}),
    [](const testing::TestParamInfo<BadSetting>& info) { return std::string(info.param.name); });

struct BadTarget {
  const char* name;
  std::string value;
  const char* told;
};

class BadPdfTargetTest : public testing::TestWithParam<BadTarget> {};

TEST_P(BadPdfTargetTest, IsRefusedNamingThePort) {
  // The prefix and the reason are matched separately, which leaves the wording between them free.
  EXPECT_THAT([] { console::openPrinterPorts(environmentOf(pdfSettings(GetParam().value))); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::AllOf(testing::StartsWith("TAGWELL_LPT1: "), testing::HasSubstr(GetParam().told))));
}

// /dev/null exists and can be written, yet is refused for its kind. The blank in "label printer"
// is what spoils the queue name.
INSTANTIATE_TEST_SUITE_P(Targets, BadPdfTargetTest,
                         testing::Values(BadTarget{"NoPath", "pdf:", "names no file"},
                                         BadTarget{"AFolder", "pdf:/tmp/", "names a directory"},
                                         BadTarget{"ADevice", "pdf:/dev/null", "is not a regular file"},
                                         BadTarget{"NoSuchFolder", "pdf:/nonexistent/x.pdf", "cannot be made"},
                                         BadTarget{"BadQueue", "cups-pdf:label printer", "is not a CUPS queue name"}),
                         [](const testing::TestParamInfo<BadTarget>& info) { return std::string(info.param.name); });

// ---- The file it keeps ----

TEST(PdfPort, TheFileHoldsEverythingPrintedRewrittenWholeAtEachJobEnd) {
  const Folder folder;
  const std::string pdf = folder.file("labels.pdf");
  Printer printer = printerFor(pdfSettings("pdf:" + pdf, {{"TAGWELL_STOCK", "avery-5160"}, {"TAGWELL_STOCK_START", "3"}}));
  printer.setUp();
  printer.endJob();
  EXPECT_FALSE(fs::exists(pdf)) << "nothing printed, no file";

  printLabel(printer, "FIRST");
  EXPECT_FALSE(fs::exists(pdf)) << "the file is written at the job's end";
  printer.endJob();
  ASSERT_TRUE(poppler::info(pdf).has_value());
  EXPECT_EQ(poppler::info(pdf)->pageSize, "612 x 792 pts");
  const ino_t first = inodeOf(pdf);

  // Codes alone print no glyph: the file stays as it was.
  for (const char* code : {"\x1b", "E", "\x07"}) printer.printText(console::Text(code, code + 1));
  // The codes leave the file alone but still take effect: the emphasis they switch on lasts into
  // the next job, where it brings in the bold font.
  printer.endJob();
  EXPECT_EQ(inodeOf(pdf), first);

  printLabel(printer, "SECOND");
  printer.endJob();
  // The old file still exists while its replacement is written, so the two cannot share an inode
  // number.
  EXPECT_NE(inodeOf(pdf), first) << "replaced by a rename, never written in place";
  const std::vector<poppler::Word> words = poppler::words(pdf);
  // Gives words.end() for a missing word, hence the ASSERTs before the iterators are dereferenced.
  const auto at = [&](const char* text) {
    return std::find_if(words.begin(), words.end(), [&](const poppler::Word& w) { return w.text == text; });
  };
  ASSERT_NE(at("FIRST"), words.end());
  ASSERT_NE(at("SECOND"), words.end());
  // Labels 3 and 4 of the sheet: the last of the first row and the first of the second.
  EXPECT_NEAR(at("FIRST")->xMin, (0.15625 + 2 * 2.78125 + 0.0625) * 72, 0.05);
  // Inches times 72 give points: FIRST, two columns of 2.78125 further right, is expected at
  // 416.25 and SECOND at 15.75.
  EXPECT_NEAR(at("SECOND")->xMin, (0.15625 + 0.0625) * 72, 0.05);
  // One row down is one inch, 72 points.
  EXPECT_NEAR(at("SECOND")->yMin - at("FIRST")->yMin, 72, 0.05);
  const std::vector<std::string> names = [&] {
    std::vector<std::string> found;
    for (const poppler::Font& f : poppler::fonts(pdf)) found.push_back(f.name);
    return found;
  }();
  EXPECT_THAT(names, testing::UnorderedElementsAre("DejaVuSansMono", "DejaVuSansMono-Bold"))
      << "the code made the second label emphasized";
  EXPECT_EQ(std::count_if(fs::directory_iterator(fs::path(pdf).parent_path()), fs::directory_iterator{},
                          [](const fs::directory_entry&) { return true; }),
            1)
      << "no temporary file left beside it";
}

TEST(PdfPort, WhatIsPrintedWhenThePortGoesIsWrittenOut) {
  const Folder folder;
  const std::string pdf = folder.file("labels.pdf");
  {
    // The inner scope ends the printer without an endJob, so its destruction alone has to write
    // the label.
    Printer printer = printerFor(pdfSettings("pdf:" + pdf));
    printLabel(printer, "LAST");
  }
  ASSERT_TRUE(poppler::info(pdf).has_value());
  EXPECT_EQ(poppler::linesOf(poppler::pageTexts(pdf).at(0)).at(0), "LAST");
}

// The print run marks each label's start beside the bytes: on sheets and on continuous stock
// a label whose line took two printer lines does not push the next label down; without the
// marks the stream alone decides, as it does for a stream of another program.
TEST(PdfPort, MarkedLabelsStartAtTheirOwnLabelsTopOnEveryStock) {
  for (const auto& [stock, marked] : {std::pair{"avery-5160", true}, std::pair{"avery-5160", false},
                                      std::pair{"continuous", true}, std::pair{"continuous", false}}) {
    SCOPED_TRACE(std::string(stock) + (marked ? ", marked" : ", not marked"));
    const Folder folder;
    const std::string pdf = folder.file("labels.pdf");
    Printer printer = printerFor(pdfSettings("pdf:" + pdf, {{"TAGWELL_STOCK", stock}}));
    for (const std::string& first : {"FIRST" + std::string(75, 'x'), std::string("SECOND")}) {
      if (marked) printer.startLabel();
      printLabel(printer, first);
    }
    printer.endJob();
    ASSERT_EQ(printer.takeJobFailure().status, 0);
    const std::vector<poppler::Word> words = poppler::words(pdf);
    const auto at = [&](const std::string& start) {
      return std::find_if(words.begin(), words.end(), [&](const poppler::Word& w) { return w.text.starts_with(start); });
    };
    ASSERT_NE(at("FIRST"), words.end());
    ASSERT_NE(at("SECOND"), words.end());
    // The second label is the next one of the sheet's first row, or the roll's next page; the
    // first one's line of 80 took two printer lines.
    EXPECT_EQ(at("SECOND")->page - at("FIRST")->page, std::string(stock) == "continuous" ? 1 : 0);
    EXPECT_NEAR(at("SECOND")->yMin - at("FIRST")->yMin, marked ? 0 : 12, 0.5);
  }
}

// A line too wide for its label is fitted by the helper, which says so at a job's end once
// the label's page is drawn for good (a sheet still open is drawn again at the next end);
// each label is told once.
TEST(PdfPort, TheLabelsFittedAreToldOnce) {
  const Folder folder;
  Printer printer = printerFor(pdfSettings("pdf:" + folder.file("labels.pdf"), {{"TAGWELL_STOCK", "avery-5160"}}));
  for (const char* first : {"2300 WASHINGTON BOULEVARD, APT 23", "SHORT"}) {
    printer.startLabel();
    printLabel(printer, first);
  }
  printer.endJob();
  std::vector<std::string> told = printer.takeReports();
  printer.startLabel();
  printLabel(printer, "ANOTHER SHORT ONE");
  printer.endJob();
  EXPECT_EQ(printer.finish().status, 0);
  for (std::string& report : printer.takeReports()) told.push_back(report);
  EXPECT_THAT(told, testing::ElementsAre(testing::AllOf(testing::StartsWith("label 1 "),
                                                        testing::HasSubstr("2300 WASHINGTON BOULEVARD, APT 23"))));
}

// ---- Files that cannot be written ----

// A small tmpfs of its own in a temporary folder, for a disk that fills up or turns
// read-only; mounting needs root (the test is skipped without it, and fails under CI=true).
class SmallDisk {
 public:
  // False when it could not be mounted; `why` then says why.
  bool mount(std::string& why) {
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
      why = std::string("mounting a tmpfs was refused (") + std::strerror(errno) + ")";
      return false;
    }
    mounted_ = true;
    return true;
  }
  ~SmallDisk() {
    for (const std::string& folder : bound_) ::umount2(folder.c_str(), MNT_DETACH);
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  std::string file(const std::string& name) const { return (folder_.path() / name).string(); }
  // The folder made read-only where it is reached (a read-only bind mount over it): a file
  // the helper holds open keeps the disk itself from being remounted.
  bool makeReadOnly(const std::string& folder) {
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    bound_.push_back(folder);
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  // Takes every byte of room that is left.
  void fill() {
    const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string chunk(4096, 'f');
    while (fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    // A last few bytes of a block that was only part free.
    while (fd >= 0 && ::write(fd, "f", 1) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }

 private:
  testing_support::TemporaryFolder folder_{"tagwell-pdf-disk"};
  bool mounted_ = false;
  std::vector<std::string> bound_;
};

enum class Spoilt { kFull, kReadOnly, kFolderGone };
enum class Told { kAtTheJobsEnd, kAtTheProgramsEnd };

struct FileFailure {
  const char* name;
  Spoilt spoilt;
  Told told;
  const char* why;  // in the message
};

void PrintTo(const FileFailure& c, std::ostream* out) { *out << c.name; }

class PdfFileFailureTest : public testing::TestWithParam<FileFailure> {};

// The failure is the job's own, error 25 whatever the cause (a full disk is not the printer's
// paper), told once: at the job's end when the program waits next, or at the program's end.
TEST_P(PdfFileFailureTest, IsADeviceFaultOfTheJobWithWhatFailed) {
  const FileFailure& c = GetParam();
  SmallDisk disk;
  std::string why;
  if (c.spoilt != Spoilt::kFolderGone && !disk.mount(why)) TAGWELL_NEEDS(why);
  fs::create_directory(disk.file("out"));
  const std::string pdf = disk.file("out/labels.pdf");
  Printer printer = printerFor(pdfSettings("pdf:" + pdf));
  printLabel(printer, "BEFORE");
  printer.endJob();
  ASSERT_EQ(printer.takeJobFailure().status, 0) << "the disk takes the first file";
  const std::string before = printer_testing::contentsOf(pdf);

  switch (c.spoilt) {
    case Spoilt::kFull:
      disk.fill();
      break;
    case Spoilt::kReadOnly:
      ASSERT_TRUE(disk.makeReadOnly(disk.file("out"))) << std::strerror(errno);
      break;
    case Spoilt::kFolderGone:
      fs::remove_all(disk.file("out"));
      break;
  }
  for (int i = 0; i < 20; ++i) printLabel(printer, "AFTER");
  console::JobFailure failure;
  if (c.told == Told::kAtTheJobsEnd) {
    printer.endJob();
    failure = printer.takeJobFailure();
    EXPECT_EQ(printer.takeJobFailure().status, 0) << "told once";
    EXPECT_EQ(errorOf([&] { printer.printText(console::Text{'A'}); }), 0) << "not again at the next byte";
  } else {
    failure = printer.finish();
  }
  EXPECT_EQ(Printer::errorForStatus(failure.status), 25);
  EXPECT_THAT(failure.message, testing::AllOf(testing::HasSubstr(pdf), testing::HasSubstr(c.why)));
  if (c.spoilt != Spoilt::kFolderGone) {
    EXPECT_EQ(printer_testing::contentsOf(pdf), before) << "the file before is left whole";
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.file("out")), fs::directory_iterator{}), 1)
        << "no temporary file left beside it";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PdfFileFailureTest,
    testing::Values(FileFailure{"FullDisk", Spoilt::kFull, Told::kAtTheJobsEnd, "No space left on device"},
                    FileFailure{"ReadOnly", Spoilt::kReadOnly, Told::kAtTheJobsEnd, "Read-only file system"},
                    FileFailure{"FolderGone", Spoilt::kFolderGone, Told::kAtTheJobsEnd, "No such file or directory"},
                    FileFailure{"FullDiskAtTheEnd", Spoilt::kFull, Told::kAtTheProgramsEnd, "No space left on device"},
                    FileFailure{"ReadOnlyAtTheEnd", Spoilt::kReadOnly, Told::kAtTheProgramsEnd,
                                "Read-only file system"}),
    [](const testing::TestParamInfo<FileFailure>& info) { return std::string(info.param.name); });

TEST(PdfPort, AFailureNotTakenAtTheJobsEndIsTheNextBytesDeviceFault) {
  const Folder folder;
  fs::create_directory(folder.file("out"));
  Printer printer = printerFor(pdfSettings("pdf:" + folder.file("out/labels.pdf")));
  fs::remove(folder.file("out"));
  printLabel(printer, "JOHN");
  printer.endJob();
  EXPECT_EQ(errorOf([&] { printer.printText(console::Text{'A'}); }), 25);
  EXPECT_EQ(errorOf([&] { printer.printText(console::Text{'A'}); }), 0) << "reported once";
  EXPECT_EQ(printer.takeJobFailure().status, 0) << "and not again";
}

// A helper killed while writing leaves its temporary beside the file: the next start of the
// port takes it away, and nothing else.
TEST(PdfPort, TheStartRemovesTemporariesAKilledHelperLeftAndNothingElse) {
  const Folder folder;
  const std::string pdf = folder.file("labels.pdf");
  for (const char* name : {"labels.pdf.Ab3xY9", "labels.pdf.000000"}) std::ofstream(folder.file(name)) << "%PDF-";
  const std::vector<std::string> kept{"labels.pdf.keep", "labels.pdf.Ab3xY9z", "other.pdf.Ab3xY9", "labels.pdf.a-b_c."};
  for (const std::string& name : kept) std::ofstream(folder.file(name)) << "mine";
  fs::create_symlink(folder.file("other.pdf.Ab3xY9"), folder.file("labels.pdf.LinkXX"));
  {
    Printer printer = printerFor(pdfSettings("pdf:" + pdf));
  }
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.file(""))) left.push_back(e.path().filename());
  std::vector<std::string> expected = kept;
  expected.push_back("labels.pdf.LinkXX");
  EXPECT_THAT(left, testing::UnorderedElementsAreArray(expected));
}

// ---- Helpers that go wrong ----

// A stand-in helper: a shell script.
std::string scriptHelper(const Folder& folder, const std::string& body) {
  const std::string path = folder.file("helper.sh");
  // The unnamed stream closes at the end of the statement, so the script is complete before it is
  // run.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// A stand-in helper that writes `frames` (made here with the protocol's own encoder) and
// then reads what it is sent until it is closed, or ends at once.
std::string framesHelper(const Folder& folder, const std::string& frames, bool thenRead) {
  std::ofstream(folder.file("frames"), std::ios::binary) << frames;
  return scriptHelper(folder, "cat '" + folder.file("frames") + "'" + (thenRead ? "; exec cat >/dev/null" : ""));
}

std::string readyFrame() { return render_protocol::greetingFrame({252, 72}); }

TEST(PdfPort, AHelperThatEndsAfterStartingIsADeviceFault) {
  const Folder folder;
  const std::string helper = framesHelper(folder, readyFrame(), false);
  Printer printer = printerFor({{"TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf")}, {"TAGWELL_RENDER", helper}});
  std::uint16_t error = 0;
  // The helper's end may take a moment to show on the socket.
  for (int tries = 0; tries < 200 && error == 0; ++tries) {
    error = errorOf([&] { printLabel(printer, "JOHN"); });
    if (error == 0) ::usleep(10'000);
  }
  EXPECT_EQ(error, 25);
  printer.endJob();  // never raises
}

struct HelperAnswer {
  const char* name;
  std::string frames;  // what the helper answers a job's end with, after its ready frame
};

void PrintTo(const HelperAnswer& c, std::ostream* out) { *out << c.name; }

class BrokenAnswerTest : public testing::TestWithParam<HelperAnswer> {};

TEST_P(BrokenAnswerTest, IsADeviceFaultOfTheJob) {
  const Folder folder;
  const std::string helper = framesHelper(folder, readyFrame() + GetParam().frames, true);
  Printer printer = printerFor({{"TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf")}, {"TAGWELL_RENDER", helper}});
  printLabel(printer, "JOHN");
  printer.endJob();
  const console::JobFailure failure = printer.takeJobFailure();
  EXPECT_EQ(Printer::errorForStatus(failure.status), 25);
  EXPECT_THAT(failure.message, testing::HasSubstr("tagwell-render"));
  EXPECT_EQ(errorOf([&] { printLabel(printer, "AGAIN"); }), 25) << "a broken helper is not spoken to again";
}

namespace protocol = render_protocol;

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenAnswerTest,
    testing::Values(HelperAnswer{"UnknownKind", protocol::header('Z', 0)},
                    HelperAnswer{"ReadyWithAPayload", protocol::frame(protocol::kReady, "more")},
                    HelperAnswer{"LongerThanItsKind", protocol::header(protocol::kFailed, 1u << 20)},
                    HelperAnswer{"DocumentWithoutASize", protocol::frame(protocol::kDocument, "%PDF-1.5")}),
    [](const testing::TestParamInfo<HelperAnswer>& info) { return std::string(info.param.name); });

TEST(PdfPort, AHelperOfAnotherBuildStopsTheStartSayingSo) {
  for (const std::string& ready : {protocol::frame(protocol::kReady, ""),
                                   protocol::frame(protocol::kReady, "tagwell-render protocol 1")}) {
    const Folder folder;
    const std::string helper = framesHelper(folder, ready, true);
    EXPECT_THAT(
        [&] {
          console::openPrinterPorts(
              environmentOf({{"TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf")}, {"TAGWELL_RENDER", helper}}));
        },
        testing::ThrowsMessage<std::runtime_error>(
            testing::AllOf(testing::StartsWith("TAGWELL_LPT1: "), testing::HasSubstr("is of another build"))));
  }
}

// ---- A helper that has stopped ----

// The helper process of this test's port (the test's only child of that name).
pid_t helperProcess() {
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(tagwell-render)") {
      return static_cast<pid_t>(std::stol(pid));
    }
  }
  return -1;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A helper stopped from outside (SIGSTOP) takes no more bytes; a request to end from outside
// still ends the wait for it at once, and the port's end does not wait the time-out for it.
TEST(PdfPort, ARequestToEndEndsTheWaitsOnAStoppedHelper) {
  const Folder folder;
  std::optional<Printer> printer;
  printer.emplace(printerFor(pdfSettings("pdf:" + folder.file("labels.pdf"), {{"TAGWELL_LPT_TIMEOUT", "30"}})));
  printLabel(*printer, "FIRST");
  printer->endJob();
  const pid_t helper = helperProcess();
  ASSERT_GT(helper, 0);
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);

  printer_testing::OutsideStop stop;
  printer->setWaitWatch(&stop);
  stop.requestAfter(std::chrono::milliseconds(300));
  bool ended = false;
  std::uint16_t error = 0;
  // The socket takes some hundreds of kilobytes before the wait starts.
  for (int i = 0; i < 1'000'000 && !ended && error == 0; ++i) {
    try {
      error = errorOf([&] { printLabel(*printer, "MANY"); });
    } catch (const printer_testing::Ended&) {
      ended = true;
    }
  }
  ASSERT_TRUE(ended) << "error " << error;
  printer_testing::expectAnsweredInsideTheWait(stop);

  const Clock::time_point ending = Clock::now();
  printer->endJob();
  EXPECT_EQ(printer->finish().status, 0) << "what a request to end cut off is not a failure";
  printer.reset();
  EXPECT_LT(secondsSince(ending), 10) << "the program's end waited on the stopped helper";
  EXPECT_TRUE(processGone(helper)) << "the helper is ended and waited for";
}

// Without a request, the time-out ends the wait: a helper that takes nothing is a time-out,
// and after that it is not spoken to again.
TEST(PdfPort, AStoppedHelperIsATimeOutThenADeviceFault) {
  const Folder folder;
  std::optional<Printer> printer;
  printer.emplace(printerFor(pdfSettings("pdf:" + folder.file("labels.pdf"), {{"TAGWELL_LPT_TIMEOUT", "0.3"}})));
  printLabel(*printer, "FIRST");
  printer->endJob();
  const pid_t helper = helperProcess();
  ASSERT_GT(helper, 0);
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  std::uint16_t error = 0;
  for (int i = 0; i < 1'000'000 && error == 0; ++i) error = errorOf([&] { printLabel(*printer, "MANY"); });
  EXPECT_EQ(error, 24);
  EXPECT_EQ(errorOf([&] { printLabel(*printer, "AGAIN"); }), 25);
  printer.reset();
  EXPECT_TRUE(processGone(helper)) << "killed after the time-out";
}

// The answer to a job's end is waited for within the time-out too.
TEST(PdfPort, AHelperThatDoesNotAnswerTheJobsEndIsATimeOut) {
  const Folder folder;
  const std::string helper = framesHelper(folder, readyFrame(), true);
  Printer printer = printerFor({{"TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf")},
                                {"TAGWELL_RENDER", helper},
                                {"TAGWELL_LPT_TIMEOUT", "0.3"}});
  printLabel(printer, "JOHN");
  printer.endJob();
  EXPECT_EQ(Printer::errorForStatus(printer.takeJobFailure().status), 24);
}

TEST(PdfPort, AHelperThatDoesNotAnswerStopsTheStart) {
  const Folder folder;
  // exec turns the shell into the sleep itself, so no child is left behind when the helper's
  // process is ended.
  const std::string helper = scriptHelper(folder, "exec sleep 30");
  EXPECT_THAT(
      [&] {
        console::openPrinterPorts(environmentOf({{"TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf")},
                                                 {"TAGWELL_RENDER", helper},
                                                 {"TAGWELL_LPT_TIMEOUT", "0.5"}}));
      },
      testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("did not answer in time")));
}

}  // namespace

namespace {

// cups-pdf: loads libcups like cups: does; pdf: never does.
TEST(PdfPort, OnlyCupsPdfNeedsLibcupsAndAMissingOneStopsTheStart) {
  const Folder folder;
  int asked = 0;
  // Counts its calls and fails as a loader does, with a null library and a reason, which the start
  // message must repeat.
  const console::CupsLoader missing = [&](std::string& error) -> const console::CupsLibrary* {
    ++asked;
    error = "libcups.so.2 cannot be loaded (not found)";
    return nullptr;
  };
  EXPECT_THAT([&] { console::openPrinterPorts(environmentOf(pdfSettings("cups-pdf:labels")), missing); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::StartsWith("TAGWELL_LPT1: \"cups-pdf:labels\" needs libcups, and libcups.so.2 cannot")));
  EXPECT_EQ(asked, 1);
  const console::PrinterSetup setup =
      console::openPrinterPorts(environmentOf(pdfSettings("pdf:" + folder.file("labels.pdf"))), missing);
  EXPECT_NE(setup.ports[0], nullptr);
  // Still 1: the pdf: port was made without asking the loader.
  EXPECT_EQ(asked, 1);
}

}  // namespace
