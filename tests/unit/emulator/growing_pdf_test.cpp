// The pdf: port's file: every page since the start, the open sheet too, put in place whole at
// each job's end, with the finished pages drawn only once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emulator/emulated_printer.h"
#include "emulator/growing_pdf.h"
#include "tests/support/needs.h"
#include "tests/support/poppler.h"
#include "tests/support/non_regular_files.h"
#include "tests/unit/emulator/emulator_fixture.h"

namespace {

using emulator_testing::label;
using emulator_testing::TempFolder;

class GrowingPdfTest : public testing::Test {
 protected:
  GrowingPdfTest()
      : stock_(emulator_testing::stockNamed("avery-5160")),
        printer_(stock_, {}, emulator::PrinterModel::kNinePin),
        file_(folder_.file("labels.pdf"), renderer(), printer_.stock(), printer_.placement(), {}) {
    printer_.setSink([this](emulator::Page&& page) {
      ++drawn_;
      std::ignore = file_.add(page);
    });
  }
  static const emulator::Renderer& renderer() {
    static const emulator::Renderer shared;
    return shared;
  }
  void print(int from, int to) {
    for (int i = from; i <= to; ++i) {
      const std::string bytes = label("NAME" + std::to_string(i), "STREET");
      printer_.markLabelStart();
      printer_.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    printer_.flushLine();
  }
  int namesInFile() {
    int found = 0;
    for (const poppler::Word& w : poppler::words(folder_.file("labels.pdf"))) found += w.text.starts_with("NAME") ? 1 : 0;
    return found;
  }

  TempFolder folder_;
  emulator::Stock stock_;
  emulator::EmulatedPrinter printer_;
  emulator::GrowingPdf file_;
  int drawn_ = 0;
};

TEST_F(GrowingPdfTest, EachPublicationHoldsEveryPageSoFarTheOpenSheetToo) {
  print(1, 31);
  ASSERT_EQ(file_.publish(printer_.openPages()), std::nullopt);
  EXPECT_EQ(poppler::info(folder_.file("labels.pdf"))->pages, 2);
  EXPECT_EQ(namesInFile(), 31);
  EXPECT_EQ(drawn_, 1) << "only the full sheet is finished";

  print(32, 65);
  ASSERT_EQ(file_.publish(printer_.openPages()), std::nullopt);
  EXPECT_EQ(poppler::info(folder_.file("labels.pdf"))->pages, 3);
  EXPECT_EQ(namesInFile(), 65);
  EXPECT_EQ(drawn_, 2) << "the first sheet was not drawn again";

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) names.push_back(entry.path().filename());
  EXPECT_THAT(names, testing::ElementsAre("labels.pdf")) << "no temporary file is left beside it";
}

TEST(GrowingPdf, AFileThatCannotBeMadeIsAFailureThatSaysWhy) {
  const emulator::Stock stock = emulator_testing::stockNamed("continuous");
  const emulator::Placement placement;
  static const emulator::Renderer renderer;
  emulator::GrowingPdf file("/nonexistent/folder/labels.pdf", renderer, stock, placement, {});
  const auto printed = emulator_testing::printed(label("JOHN"), "continuous");
  const auto failed = file.publish(printed.pages);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->error, ENOENT);
  EXPECT_THAT(failed->message, testing::HasSubstr("cannot make a file beside /nonexistent/folder/labels.pdf"));
}

// The file is replaced whole at each job's end; what is not a regular file at its name (put
// there before the first page or between two jobs) is left as it is and each job's end fails
// saying so, with nothing made beside it. Once a file can be made there again, the next job's
// end puts one in place.
class GrowingPdfNonRegularTest : public testing::TestWithParam<testing_support::NonRegular> {};

TEST_P(GrowingPdfNonRegularTest, WhatIsNotARegularFileIsNeverReplaced) {
  static const emulator::Renderer renderer;
  const emulator::Stock stock = emulator_testing::stockNamed("continuous");
  const emulator::Placement placement;
  TempFolder folder;
  const std::string path = folder.file("labels.pdf");
  if (!testing_support::makeNonRegular(path, GetParam())) TAGWELL_NEEDS("cannot make a " << nameOf(GetParam()));
  emulator::GrowingPdf file(path, renderer, stock, placement, {});
  const auto printed = emulator_testing::printed(label("JOHN"), "continuous");
  for (const emulator::Page& page : printed.pages) std::ignore = file.add(page);
  for (int job = 1; job <= 2; ++job) {
    const auto failed = file.publish({});
    ASSERT_TRUE(failed.has_value()) << job;
    EXPECT_EQ(failed->message, "cannot write " + path +
                                   ": it is not a regular file (the file is replaced whole at each print job's end)");
    EXPECT_TRUE(testing_support::isStill(path, GetParam())) << job;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "nothing beside it";
  }
  std::filesystem::remove(path);
  for (const emulator::Page& page : printed.pages) std::ignore = file.add(page);
  ASSERT_EQ(file.publish({}), std::nullopt);
  EXPECT_EQ(poppler::info(path)->pages, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, GrowingPdfNonRegularTest, testing::ValuesIn(testing_support::kEveryNonRegular),
                         [](const testing::TestParamInfo<testing_support::NonRegular>& info) {
                           return testNameOf(info.param);
                         });

}  // namespace
