// ZPL of the emulated printer's labels, read back by a decoder of the tests' own that follows
// the ZPL rules alone, and set beside the PDF of the same stream, read by poppler-utils.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "emulator/renderer.h"
#include "emulator/zpl_writer.h"
#include "tests/support/poppler.h"
#include "tests/support/zpl_decoder.h"
#include "tests/unit/emulator/emulator_fixture.h"

namespace {

using emulator::DotPicture;
using emulator_testing::label;
using emulator_testing::printed;
using emulator_testing::Printed;

const emulator::Renderer& renderer() {
  static const emulator::Renderer shared;
  return shared;
}

// ---- The graphic field's compression, read back ----

struct PictureCase {
  const char* name;
  int width;
  int height;
  std::function<bool(int x, int y)> black;
  const char* compressed;  // the form the ZPL rules give it; empty where only the reading back is checked
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

class CompressionTest : public testing::TestWithParam<PictureCase> {};

// A row of bytes 0xAA: `digits` hex characters "A", then a 0 where the digits end mid-byte.
PictureCase runOf(const char* name, int digits, const char* compressed) {
  return {name, digits * 4, 1, [](int x, int) { return x % 2 == 0; }, compressed};
}

TEST_P(CompressionTest, ReadsBackAsTheSameDots) {
  const PictureCase& c = GetParam();
  DotPicture picture(c.width, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (c.black(x, y)) picture.setBlack(x, y);
    }
  }
  const std::string data = emulator::compressedRows(picture);
  if (*c.compressed != '\0') {
    EXPECT_EQ(data, c.compressed);
  }
  std::string fault;
  const std::vector<std::string> rows =
      zpl_reading::expandedRows(data, picture.rowBytes(), picture.rowBytes() * c.height, fault);
  ASSERT_EQ(fault, "") << data;
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.height));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < static_cast<int>(picture.rowBytes() * 8); ++x) {
      const int digit = zpl_reading::hexValue(rows[y][x / 4]);
      const bool black = ((digit >> (3 - x % 4)) & 1) != 0;
      ASSERT_EQ(black, x < c.width && c.black(x, y)) << "dot " << x << "," << y << " of " << data;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CompressionTest,
    testing::Values(
        PictureCase{"blank rows", 40, 3, [](int, int) { return false; }, ",::"},
        PictureCase{"black rows", 16, 2, [](int, int) { return true; }, "!:"},
        // 33 dots take 5 bytes; the last byte's unused bits stay white.
        PictureCase{"a dot at each edge of an odd width", 33, 1, [](int x, int) { return x == 0 || x == 32; },
                    "8M08,"},
        PictureCase{"a row like the one before the one above", 16, 3, [](int x, int y) { return y != 1 && x < 4; },
                    "F,,F,"},
        PictureCase{"ink that ends in a row of ones", 24, 1, [](int x, int) { return x >= 12; }, "I0!"},
        runOf("a run of 19", 19, "YA,"), runOf("a run of 20", 20, "gA"), runOf("a run of 21", 21, "gGA,"),
        runOf("a run of 39", 39, "gYA,"), runOf("a run of 400", 400, "zA"), runOf("a run of 402", 402, "zAHA"),
        runOf("a run of 1,001", 1001, ""),
        PictureCase{"a checkerboard", 64, 8, [](int x, int y) { return (x + y) % 2 == 0; }, ""},
        PictureCase{"a diagonal", 50, 50, [](int x, int y) { return x == y; }, ""}),
    [](const testing::TestParamInfo<PictureCase>& info) {
      std::string name = info.param.name;
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                      '_');
      return name;
    });

TEST(ZplResolutions, OnlyAPrintheadsDotsAreTaken) {
  EXPECT_EQ(emulator::zplResolution("203")->dotsPerMm, 8);
  EXPECT_EQ(emulator::zplResolution("300")->dotsPerMm, 12);
  EXPECT_EQ(emulator::zplResolution("600")->dotsPerMm, 24);
  for (const char* other : {"", "0", "250", "203.5", "2030", " 203"}) {
    EXPECT_FALSE(emulator::zplResolution(other)) << '"' << other << '"';
  }
  EXPECT_EQ(emulator::zplResolutionNames(), "203, 300 or 600");
}

// ---- The labels as ZPL, beside the PDF of the same stream ----

// Each page's ZPL, a string a page.
std::vector<std::string> zplPages(const Printed& p, emulator::ZplResolution resolution) {
  std::vector<std::string> pages;
  for (const emulator::Page& page : p.pages) {
    std::string zpl;
    renderer().writeZpl(p.stock, p.placement, page, resolution, emulator_testing::into(zpl));
    pages.push_back(zpl);
  }
  return pages;
}

struct PlaceCase {
  const char* name;
  const char* stock;
  emulator::ZplResolution resolution;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class TextPlaceTest : public testing::TestWithParam<PlaceCase> {};

// Each word the PDF holds has its ink in the ZPL label where the PDF puts it, and the ZPL
// has no ink anywhere else: the same text at the same place, turned as the PDF turns it.
TEST_P(TextPlaceTest, EveryWordsInkIsWhereThePdfHasTheWord) {
  const PlaceCase& c = GetParam();
  const std::string stream = label("JOHN Q PUBLIC", "1234 ELM STREET APT 5B", "SPRINGFIELD IL 62701", "USA") +
                             label("Wanda Ybarra-Quill", "P.O. Box 77", "Ogden UT 84401", "United States");
  const Printed p = printed(stream, c.stock);
  emulator_testing::TempFolder folder;
  std::string pdf;
  renderer().writePdf(p.stock, p.placement, p.pages, emulator_testing::into(pdf));
  folder.write("same.pdf", pdf);
  const std::vector<poppler::Word> words = poppler::words(folder.file("same.pdf"));
  ASSERT_FALSE(words.empty());
  const std::vector<std::string> pages = zplPages(p, c.resolution);
  ASSERT_EQ(pages.size(), p.pages.size());
  const double dotsPerPoint = c.resolution.dotsPerMm * 25.4 / 72;
  // A word's box as pdftotext gives it bounds its glyphs' advances and the line's height; a
  // dot and a half around it is the rounding of both to whole dots.
  constexpr double kSlack = 1.5;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const std::vector<zpl_reading::Format> formats = zpl_reading::formatsOf(pages[page]);
    ASSERT_EQ(formats.size(), 1u) << "one label a page, one format a label";
    ASSERT_TRUE(formats[0].graphic) << formats[0].fault;
    const zpl_reading::Dots& dots = *formats[0].graphic;
    const emulator::LabelPlace& place = p.stock.places[static_cast<std::size_t>(p.pages[page].labels[0].slot)];
    struct Box {
      double left, top, right, bottom;
      std::string text;
    };
    std::vector<Box> boxes;
    for (const poppler::Word& w : words) {
      if (w.page != static_cast<int>(page)) continue;
      boxes.push_back({(w.xMin - place.x * 72) * dotsPerPoint - kSlack, (w.yMin - place.y * 72) * dotsPerPoint - kSlack,
                       (w.xMax - place.x * 72) * dotsPerPoint + kSlack, (w.yMax - place.y * 72) * dotsPerPoint + kSlack,
                       w.text});
    }
    ASSERT_GE(boxes.size(), 4u);
    for (const Box& b : boxes) {
      std::size_t ink = 0;
      for (int y = static_cast<int>(b.top); y <= static_cast<int>(b.bottom); ++y) {
        for (int x = static_cast<int>(b.left); x <= static_cast<int>(b.right); ++x) ink += dots.black(x, y) ? 1 : 0;
      }
      // Every character has a stroke or two across the box: far more than a few stray dots.
      EXPECT_GE(ink, 8 * b.text.size()) << "the word " << b.text << " of page " << page;
    }
    std::size_t stray = 0;
    for (int y = 0; y < static_cast<int>(dots.rows.size()); ++y) {
      for (int x = 0; x < dots.width; ++x) {
        if (!dots.black(x, y)) continue;
        const bool inWord = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
          return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
        });
        stray += inWord ? 0 : 1;
      }
    }
    EXPECT_EQ(stray, 0u) << "ink outside the PDF's words on page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stocks, TextPlaceTest,
    testing::Values(PlaceCase{"continuous_at_203", "continuous", emulator::kZplResolutions[0]},
                    PlaceCase{"continuous_at_300", "continuous", emulator::kZplResolutions[1]},
                    PlaceCase{"continuous_at_600", "continuous", emulator::kZplResolutions[2]},
                    PlaceCase{"address_roll_turned_at_203", "brother-dk-1201", emulator::kZplResolutions[0]}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  emulator::ZplResolution resolution;
  int width;   // 3.5 in at the printhead's dots a millimetre
  int length;  // 15/16 in
};

// The label's own size in whole dots, from the millimetres ZPL counts in: continuous stock's
// label is 88.9 x 23.8125 mm, 711.2 x 190.5 dots at 8 a millimetre.
TEST(ZplLabels, EachLabelIsAFormatOfItsOwnSizeInDots) {
  const Printed p = printed(label("ONE") + label("TWO") + label("THREE"), "continuous");
  for (const SizeCase& c : {SizeCase{emulator::kZplResolutions[0], 711, 190},
                            SizeCase{emulator::kZplResolutions[1], 1066, 285},
                            SizeCase{emulator::kZplResolutions[2], 2133, 571}}) {
    std::string all;
    for (const std::string& page : zplPages(p, c.resolution)) all += page;
    const std::vector<zpl_reading::Format> formats = zpl_reading::formatsOf(all);
    ASSERT_EQ(formats.size(), 3u);
    for (const zpl_reading::Format& f : formats) {
      EXPECT_EQ(f.printWidth, c.width) << c.resolution.dpi << " dpi";
      EXPECT_EQ(f.labelLength, c.length) << c.resolution.dpi << " dpi";
      ASSERT_TRUE(f.graphic) << f.fault;
      EXPECT_EQ(f.graphic->rows.size(), static_cast<std::size_t>(c.length));
      EXPECT_EQ(f.graphic->width, (c.width + 7) / 8 * 8);
      EXPECT_GT(f.graphic->blackCount(), 0u);
    }
  }
}

// What a label of four address lines costs on the wire at 203 dpi, beside its picture's hex
// uncompressed (the figure itself: bench_zpl).
TEST(ZplLabels, AnAddressLabelIsCompressedToASmallPartOfItsHex) {
  const Printed p = printed(label("JOHN Q PUBLIC", "1234 ELM STREET APT 5B", "SPRINGFIELD IL 62701", "UNITED STATES"),
                            "continuous");
  const std::vector<std::string> pages = zplPages(p, emulator::kDefaultZplResolution);
  ASSERT_EQ(pages.size(), 1u);
  const std::size_t hex = 2 * 89 * 190;
  EXPECT_LT(pages[0].size(), hex / 4) << pages[0].size() << " bytes";
  EXPECT_LE(pages[0].size(), 7u * 1024) << pages[0].size() << " bytes";
}

}  // namespace
