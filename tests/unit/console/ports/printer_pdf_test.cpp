// The pdf: port: the emulated printer in its helper process (the tagwell-render of this
// build), the PDF file it keeps read back with poppler-utils, the settings it refuses at
// start, and helpers that go wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "console/printer.h"
#include "console/ports/port_settings.h"
#include "tests/support/poppler.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/console/ports/printer_test_support.h"

namespace {

namespace fs = std::filesystem;
using console::Printer;
using printer_testing::environmentOf;
using printer_testing::errorOf;
using printer_testing::Variables;

class Folder {
 public:
  std::string file(const std::string& name) const { return (folder_ / name).string(); }

 private:
  testing_support::TemporaryFolder folder_{"tagwell-pdf"};
};

// The settings of a pdf: port on LPT1, with the helper of this build unless one is given.
Variables pdfSettings(const std::string& target, Variables more = {}) {
  more.emplace("TAGWELL_LPT1", target);
  more.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
  return more;
}

Printer printerFor(const Variables& variables) {
  console::PrinterSetup setup = console::openPrinterPorts(environmentOf(variables));
  return Printer(std::move(setup.ports[0]));
}

void printLabel(Printer& printer, const std::string& first) {
  for (const std::string& line : {first, std::string("12 HIGH STREET"), std::string("SPRINGFIELD"),
                                  std::string("IL 62701"), std::string(), std::string()}) {
    printer.printText(console::Text(line.begin(), line.end()));
    printer.endLine();
  }
}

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

void PrintTo(const BadSetting& c, std::ostream* out) { *out << c.name; }

class BadPdfSettingTest : public testing::TestWithParam<BadSetting> {};

TEST_P(BadPdfSettingTest, StopsTheStartWithAMessageNamingTheVariable) {
  const Folder folder;
  Variables variables = GetParam().variables;
  variables.emplace("TAGWELL_LPT1", "pdf:" + folder.file("labels.pdf"));
  variables.emplace("TAGWELL_RENDER", TAGWELL_RENDER_BINARY);
  std::string message;
  try {
    console::openPrinterPorts(environmentOf(variables));
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_THAT(message, testing::StartsWith(GetParam().told));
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
        BadSetting{"HelperNotThere", {{"TAGWELL_RENDER", "/nonexistent/tagwell-render"}}, "TAGWELL_RENDER: "}),
    [](const testing::TestParamInfo<BadSetting>& info) { return std::string(info.param.name); });

struct BadTarget {
  const char* name;
  std::string value;
  const char* told;
};

class BadPdfTargetTest : public testing::TestWithParam<BadTarget> {};

TEST_P(BadPdfTargetTest, IsRefusedNamingThePort) {
  EXPECT_THAT([] { console::openPrinterPorts(environmentOf(pdfSettings(GetParam().value))); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::AllOf(testing::StartsWith("TAGWELL_LPT1: "), testing::HasSubstr(GetParam().told))));
}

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
  printer.endJob();
  EXPECT_EQ(inodeOf(pdf), first);

  printLabel(printer, "SECOND");
  printer.endJob();
  EXPECT_NE(inodeOf(pdf), first) << "replaced by a rename, never written in place";
  const std::vector<poppler::Word> words = poppler::words(pdf);
  const auto at = [&](const char* text) {
    return std::find_if(words.begin(), words.end(), [&](const poppler::Word& w) { return w.text == text; });
  };
  ASSERT_NE(at("FIRST"), words.end());
  ASSERT_NE(at("SECOND"), words.end());
  // Labels 3 and 4 of the sheet: the last of the first row and the first of the second.
  EXPECT_NEAR(at("FIRST")->xMin, (0.15625 + 2 * 2.78125 + 0.0625) * 72, 0.05);
  EXPECT_NEAR(at("SECOND")->xMin, (0.15625 + 0.0625) * 72, 0.05);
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
    Printer printer = printerFor(pdfSettings("pdf:" + pdf));
    printLabel(printer, "LAST");
  }
  ASSERT_TRUE(poppler::info(pdf).has_value());
  EXPECT_EQ(poppler::linesOf(poppler::pageTexts(pdf).at(0)).at(0), "LAST");
}

TEST(PdfPort, AFileThatCannotBeReplacedIsADeviceFaultAtTheNextByte) {
  const Folder folder;
  fs::create_directory(folder.file("out"));
  const std::string pdf = folder.file("out/labels.pdf");
  Printer printer = printerFor(pdfSettings("pdf:" + pdf));
  fs::remove(folder.file("out"));
  printLabel(printer, "JOHN");
  printer.endJob();
  EXPECT_EQ(errorOf([&] { printer.printText(console::Text{'A'}); }), 25);
  EXPECT_EQ(errorOf([&] { printer.printText(console::Text{'A'}); }), 0) << "reported once";
}

// ---- Helpers that go wrong ----

// A stand-in helper: a shell script.
std::string scriptHelper(const Folder& folder, const std::string& body) {
  const std::string path = folder.file("helper.sh");
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(PdfPort, AHelperThatEndsAfterStartingIsADeviceFault) {
  const Folder folder;
  // The helper's ready frame, then it goes.
  const std::string helper = scriptHelper(folder, "printf 'K\\000\\000\\000\\000'");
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

TEST(PdfPort, AHelperThatDoesNotAnswerStopsTheStart) {
  const Folder folder;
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
  EXPECT_EQ(asked, 1);
}

}  // namespace
