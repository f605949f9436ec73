// Label stock: the built-in table, lengths with units, and gLabels template files read with
// expat, from small folders of the tests' own and from Debian's glabels-data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "emulator/label_templates.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"
#include "tests/support/needs.h"
#include "tests/unit/emulator/emulator_fixture.h"

namespace {

using emulator::lookUpStock;
using emulator::Stock;
using emulator::StockError;
using emulator::TemplateError;
using emulator::TemplateLibrary;
using emulator_testing::TempFolder;

// Checks where label measures come from and what is refused. lookUpStock answers from the built-in
// table or from template files in a given folder; the tests pass it a small folder written by the
// fixture, a folder that does not exist, to show that the table alone answers, or load Debian's
// own files to compare both sources. The last tests cover the length parser behind such measures
// and the check of a placement's first label. Expected values are in inches, hence the divisions
// by 25.4.
constexpr const char* kPaperSizes = R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" width="210mm" height="297mm"/>
  <Paper-size id="US-Letter" _name="US Letter" width="8.5in" height="11in"/>
</Glabels-paper-sizes>
)";

// Two layouts given bottom row first, an equiv, an equiv of an equiv, a round label, a
// tall label on a page of its own and an equiv that leads nowhere.
constexpr const char* kTemplates = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Acme Labels" part="AL 100" size="A4" _description="Address labels">
    <Label-rectangle id="0" width="90mm" height="36pt" round="2mm">
      <Markup-margin size="3mm"/>
      <Layout nx="2" ny="1" x0="10mm" y0="100mm" dx="95mm" dy="40mm"/>
      <Layout nx="2" ny="1" x0="10mm" y0="10mm" dx="95mm" dy="40mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Acme Labels" part="AL 200" equiv="AL 100"/>
  <Template brand="Acme Labels" part="AL 300" equiv="AL 200" _description="Other name"/>
  <Template brand="Acme Labels" part="DISC" size="US-Letter">
    <Label-round id="0" radius="1in"><Layout nx="1" ny="1" x0="0" y0="0" dx="2in" dy="2in"/></Label-round>
  </Template>
  <Template brand="Acme Labels" part="TALL" size="Other" width="1in" height="3in">
    <Label-rectangle id="0" width="1in" height="3in"><Layout nx="1" ny="1" x0="0" y0="0" dx="1in" dy="3in"/></Label-rectangle>
  </Template>
  <Template brand="Acme Labels" part="LOST" equiv="NOWHERE"/>
</Glabels-templates>
)";

// Writes the files anew for each test, so a test may add a broken file of its own without spoiling
// the others.
class TemplateFolder : public testing::Test {
 protected:
  TemplateFolder() {
    folder_.write("paper-sizes.xml", kPaperSizes);
    folder_.write("acme-templates.xml", kTemplates);
    // Must be left unread: parsing it would end in an error, so each lookup that succeeds from
    // this folder also shows that the file was passed over.
    folder_.write("categories.xml", "not a template file, and not even XML <");
  }
  std::string path() const { return folder_.path().string(); }
  TempFolder folder_;
};

TEST_F(TemplateFolder, ARectangleIsFoundByBrandAndPartWithItsLabelsInFillOrder) {
  // The name joins brand and part in lower case with hyphens for spaces, and the stock keeps that
  // form as its name.
  const Stock s = lookUpStock("acme-labels-al-100", path());
  EXPECT_EQ(s.name, "acme-labels-al-100");
  EXPECT_DOUBLE_EQ(s.pageWidth, 210 / 25.4);
  EXPECT_DOUBLE_EQ(s.pageHeight, 297 / 25.4);
  EXPECT_DOUBLE_EQ(s.labelWidth, 90 / 25.4);
  // The template says 36pt, and 36 / 72 is half an inch.
  EXPECT_DOUBLE_EQ(s.labelHeight, 0.5);
  EXPECT_DOUBLE_EQ(s.margin, 3 / 25.4);
  EXPECT_FALSE(s.rotated());
  ASSERT_EQ(s.labelsPerPage(), 4);
  // In millimetres. Each layout gives two places, x0 and x0 + dx, so 10 and 105. The file lists
  // the row at 100 mm first, yet the row at 10 mm must come first here, because labels are filled
  // from the top.
  const double xs[] = {10, 105, 10, 105};
  const double ys[] = {10, 10, 100, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(s.places[i].x, xs[i] / 25.4) << i;
    EXPECT_DOUBLE_EQ(s.places[i].y, ys[i] / 25.4) << i;
  }
}

TEST_F(TemplateFolder, EquivReferencesAreFollowedAndNamesMatchAsWritten) {
  // AL 300 points to AL 200, which points to AL 100, so the first and last names take two steps to
  // reach the measures. Case, spaces and the slash make no difference to the match.
  for (const char* name : {"Acme Labels AL 300", "acme-labels-al-200", "ACME LABELS/AL 300"}) {
    const Stock s = lookUpStock(name, path());
    EXPECT_EQ(s.labelsPerPage(), 4) << name;
    EXPECT_DOUBLE_EQ(s.labelWidth, 90 / 25.4) << name;
  }
  // The measures come from the template at the end of the chain, but the description is the one
  // written on AL 300 itself.
  EXPECT_EQ(lookUpStock("acme-labels-al-300", path()).description, "Other name");
}

// The page size "Other" is not among the paper sizes, so the page takes the width and height
// written on the template. The page stays 1 by 3 inches: rotated() reports the turn without
// swapping the measures.
TEST_F(TemplateFolder, ALabelTallerThanWideIsTurnedOnAPageOfItsOwn) {
  const Stock s = lookUpStock("acme-labels-tall", path());
  EXPECT_TRUE(s.rotated());
  EXPECT_TRUE(s.roll());
  EXPECT_DOUBLE_EQ(s.pageWidth, 1);
  EXPECT_DOUBLE_EQ(s.pageHeight, 3);
}

struct Refused {
  const char* name;
  // A part of the message and not all of it, so the wording around it may change.
  const char* told;
};

class RefusedStockTest : public TemplateFolder, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedStockTest, IsAStockErrorThatSaysWhy) {
  try {
    // The result is dropped because the call has to throw. FAIL covers a normal return, and an
    // exception of another type is not caught here and fails the test as well.
    lookUpStock(GetParam().name, path());
    FAIL() << "no error";
  } catch (const StockError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr(GetParam().told));
  }
}

// The round label and the reference that leads nowhere get the same message, since neither yields
// a rectangle. An empty name has its own message instead of being looked up as an unknown one.
INSTANTIATE_TEST_SUITE_P(Names, RefusedStockTest,
                         testing::Values(Refused{"acme-labels-al-999", "unknown stock \"acme-labels-al-999\""},
                                         Refused{"acme-labels-disc", "not a rectangular label"},
                                         Refused{"acme-labels-lost", "not a rectangular label"},
                                         Refused{"", "no stock named"}));

// A template file that cannot be used, made in the folder beside the good one.
struct BadFile {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;  // makes bad-templates.xml at the path
  const char* cause;                                       // what the warning says of it
};

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A template that reads well before the fault, so that leaving the file out as a whole shows.
constexpr const char* kEarlyTemplate = R"(<Template brand="Bad" part="EARLY" size="A4">
    <Label-rectangle id="0" width="1in" height="1in"><Layout nx="1" ny="1" x0="0" y0="0" dx="1in" dy="1in"/></Label-rectangle>
  </Template>)";

std::string nestedEntities() {
  // Ten levels of ten references: a few hundred bytes that would expand to 10^9 bytes.
  std::string dtd = "<!DOCTYPE Glabels-templates [\n<!ENTITY e0 \"laugh\">\n";
  for (int level = 1; level <= 9; ++level) {
    std::string refs;
    for (int i = 0; i < 10; ++i) refs += "&e" + std::to_string(level - 1) + ";";
    dtd += "<!ENTITY e" + std::to_string(level) + " \"" + refs + "\">\n";
  }
  return "<?xml version=\"1.0\"?>\n" + dtd +
         "]>\n<Glabels-templates><Template brand=\"&e9;\" part=\"X\"/></Glabels-templates>";
}

const BadFile kBadFiles[] = {
    {"Malformed",
     [](const auto& at) {
       writeFile(at, std::string("<Glabels-templates>\n  ") + kEarlyTemplate +
                         "\n  <Template brand=\"X\" part=\"1\">\n</Glabels-templates>\n");
     },
     "is not well-formed XML (line 6: mismatched tag)"},
    {"NestedEntities", [](const auto& at) { writeFile(at, nestedEntities()); },
     "declares an entity (line 3), which label templates never do"},
    {"OneHarmlessEntity",
     [](const auto& at) {
       writeFile(at, "<?xml version=\"1.0\"?>\n<!DOCTYPE Glabels-templates [<!ENTITY b \"Bad\">]>\n" +
                         ("<Glabels-templates>" + std::string(kEarlyTemplate)) + "</Glabels-templates>");
     },
     "declares an entity (line 2)"},
    {"ParameterEntity",
     [](const auto& at) {
       writeFile(at, "<?xml version=\"1.0\"?>\n<!DOCTYPE Glabels-templates [\n<!ENTITY % p \"x\">\n]>\n"
                     "<Glabels-templates/>");
     },
     "declares an entity (line 3)"},
    {"Folder", [](const auto& at) { std::filesystem::create_directory(at); }, "it is not a regular file"},
    {"Huge",  // a file of holes, read no further than its limit
     [](const auto& at) {
       writeFile(at, "");
       std::filesystem::resize_file(at, 17 << 20);
     },
     "it is over 16 MB"},
    {"Fifo", [](const auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "it is not a regular file"},
    {"DanglingLink", [](const auto& at) { std::filesystem::create_symlink(at.parent_path() / "gone", at); },
     "No such file or directory"},
};

// A bad template file is left out alone, with one warning naming it and its cause: the other
// files' templates stay listed and usable, and a name of the bad file is unknown, with the
// warning said.
TEST(BadTemplateFiles, AreLeftOutAloneWithOneWarningEach) {
  for (const BadFile& bad : kBadFiles) {
    TempFolder folder;
    folder.write("paper-sizes.xml", kPaperSizes);
    folder.write("acme-templates.xml", kTemplates);
    const std::filesystem::path badPath = folder.path() / "bad-templates.xml";
    bad.make(badPath);
    const TemplateLibrary library = TemplateLibrary::load(folder.path().string());
    std::vector<std::string> names;
    for (const Stock& stock : library.all()) names.push_back(stock.name);
    EXPECT_THAT(names, testing::UnorderedElementsAre("acme-labels-al-100", "acme-labels-al-200", "acme-labels-al-300",
                                                     "acme-labels-tall"))
        << bad.name;
    ASSERT_THAT(library.warnings(), testing::SizeIs(1)) << bad.name;
    EXPECT_THAT(library.warnings()[0], testing::StartsWith("the label template file " + badPath.string()))
        << bad.name << ": not the first name";
    EXPECT_THAT(library.warnings()[0], testing::HasSubstr(bad.cause)) << bad.name;
    EXPECT_THAT(library.warnings()[0], testing::EndsWith("; its templates are left out")) << bad.name;
    EXPECT_EQ(lookUpStock("acme-labels-al-300", folder.path().string()).labelsPerPage(), 4) << bad.name;
    EXPECT_THAT([&] { lookUpStock("bad-early", folder.path().string()); },
                testing::ThrowsMessage<StockError>(testing::AllOf(testing::HasSubstr("unknown stock \"bad-early\""),
                                                                  testing::HasSubstr(bad.cause))))
        << bad.name;
  }
}

TEST(BadTemplateFiles, ADeviceAmongThemIsLeftOutUnread) {
  TempFolder folder;
  folder.write("paper-sizes.xml", kPaperSizes);
  folder.write("acme-templates.xml", kTemplates);
  const std::string device = folder.file("zero-templates.xml");
  if (::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) TAGWELL_NEEDS("root, to make a device node");
  // The zero device never ends: reading it would hold the library up until memory runs out.
  const TemplateLibrary library = TemplateLibrary::load(folder.path().string());
  EXPECT_EQ(library.all().size(), 4u);
  EXPECT_THAT(library.warnings(),
              testing::ElementsAre(testing::HasSubstr(device + " cannot be read: it is not a regular file")));
}

TEST_F(TemplateFolder, AMalformedPaperSizesFileIsATemplateErrorNamingFileAndLine) {
  // Every sheet's size comes from it: without it no template file can be read.
  folder_.write("paper-sizes.xml", "<Glabels-paper-sizes>\n  <Paper-size id=\"A4\">\n</Glabels-paper-sizes>\n");
  try {
    TemplateLibrary::load(path());
    FAIL() << "no error";
  } catch (const TemplateError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("paper-sizes.xml"));
    EXPECT_THAT(error.what(), testing::HasSubstr("line 3"));
  }
}

TEST(Templates, AMissingFolderIsATemplateErrorThatNamesThePackage) {
  // The trailing x makes a name the built-in table does not have, which sends the lookup on to the
  // folder.
  EXPECT_THAT([] { lookUpStock("avery-l7160x", "/nonexistent/templates"); },
              testing::ThrowsMessage<TemplateError>(testing::HasSubstr("glabels-data")));
  // The built-in stock needs no folder.
  EXPECT_EQ(lookUpStock("avery-5160", "/nonexistent/templates").labelsPerPage(), 30);
}

TEST(Templates, DebiansFilesGiveTheSheetsTheBuiltInTableKnows) {
  const TemplateLibrary library = TemplateLibrary::load(emulator::templateFolder(std::nullopt));
  for (const char* name : {"avery-5160", "avery-5161", "avery-l7160", "avery-l7163"}) {
    const std::optional<Stock> file = library.find(name);
    ASSERT_TRUE(file.has_value()) << name;
    const Stock built = lookUpStock(name, "/nonexistent");
    EXPECT_NEAR(file->labelWidth, built.labelWidth, 1e-6) << name;
    EXPECT_NEAR(file->labelHeight, built.labelHeight, 1e-6) << name;
    EXPECT_NEAR(file->pageWidth, built.pageWidth, 1e-3) << name;
    ASSERT_EQ(file->labelsPerPage(), built.labelsPerPage()) << name;
    for (int i = 0; i < built.labelsPerPage(); ++i) {
      EXPECT_NEAR(file->places[i].x, built.places[i].x, 1e-6) << name << " label " << i;
      EXPECT_NEAR(file->places[i].y, built.places[i].y, 1e-6) << name << " label " << i;
    }
  }
  const std::optional<Stock> dymo = library.find("dymo-99010");
  ASSERT_TRUE(dymo.has_value());
  EXPECT_TRUE(dymo->rotated());
  EXPECT_GT(library.all().size(), 500u) << "most templates are rectangles";
}

struct LengthCase {
  const char* text;
  // Whether a bare number counts as points: "36" is half an inch with it and refused without it.
  bool unitlessPoints;
  // Empty where the text must be refused.
  std::optional<double> inches;
};

class LengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthTest, ReadsTheUnit) {
  const std::optional<double> got = emulator::parseLength(GetParam().text, GetParam().unitlessPoints);
  // Compares whether there is a value at all, so a refused text that gets read fails just as a
  // good one that is refused; the number is looked at afterwards.
  ASSERT_EQ(got.has_value(), GetParam().inches.has_value()) << GetParam().text;
  if (got) {
    EXPECT_NEAR(*got, *GetParam().inches, 1e-9) << GetParam().text;
  }
}

// Three rows reach half an inch by different units: 36 points at 72 an inch, 3 picas at 6 an inch,
// and a bare 36 read as points. "nanin" is there because common number parsers accept "nan", which
// would leave a valid unit behind it.
INSTANTIATE_TEST_SUITE_P(Lengths, LengthTest,
                         testing::Values(LengthCase{"1.5mm", false, 1.5 / 25.4}, LengthCase{"-0.02in", false, -0.02},
                                         LengthCase{"2cm", false, 20 / 25.4}, LengthCase{"36pt", false, 0.5},
                                         LengthCase{"3pc", false, 0.5}, LengthCase{"36", true, 0.5},
                                         LengthCase{"36", false, std::nullopt}, LengthCase{"1 in", false, std::nullopt},
                                         LengthCase{"in", false, std::nullopt}, LengthCase{"1ft", false, std::nullopt},
                                         LengthCase{"nanin", false, std::nullopt}));

TEST(Placement, TheStartMustBeALabelOfThePage) {
  const Stock sheet = lookUpStock("avery-5160", "/nonexistent");
  emulator::Placement placement;
  // The sheet has 30 labels and places count from 1, so 30 is the last one allowed and 31 the
  // first refused.
  placement.start = 30;
  EXPECT_NO_THROW(emulator::checkPlacement(sheet, placement));
  placement.start = 31;
  EXPECT_THROW(emulator::checkPlacement(sheet, placement), emulator::PlacementError);
  // Continuous stock has one label a page, so even 2 is out of range there: the limit comes from
  // the stock and is not a fixed number.
  placement.start = 2;
  EXPECT_THROW(emulator::checkPlacement(lookUpStock("continuous", "/nonexistent"), placement), emulator::PlacementError);
}

// A template whose sizes, counts or layouts are absurd is left out with one warning each; the
// rest of its folder stays usable.
TEST(AbsurdTemplates, AreLeftOutWithAWarningAndTheOtherStockStays) {
  std::string layouts;
  for (int i = 0; i < 101; ++i) layouts += R"(<Layout nx="1" ny="1" x0="0" y0="0" dx="1in" dy="1in"/>)";
  const std::string hostile = std::string(R"(<?xml version="1.0"?><Glabels-templates>
  <Template brand="Bad" part="LONG" size="Other" width="11000mm" height="1in">
    <Label-rectangle id="0" width="1in" height="1in"><Layout nx="1" ny="1" x0="0" y0="0" dx="1in" dy="1in"/></Label-rectangle>
  </Template>
  <Template brand="Bad" part="CROWDED" size="A4">
    <Label-rectangle id="0" width="1mm" height="1mm"><Layout nx="1000" ny="1000" x0="0" y0="0" dx="0.1mm" dy="0.1mm"/></Label-rectangle>
  </Template>
  <Template brand="Bad" part="JUST" size="A4">
    <Label-rectangle id="0" width="1mm" height="1mm"><Layout nx="100" ny="100" x0="0" y0="0" dx="1mm" dy="1mm"/></Label-rectangle>
  </Template>
  <Template brand="Bad" part="LAYOUTS" size="A4"><Label-rectangle id="0" width="1in" height="1in">)") +
                             layouts + R"(</Label-rectangle></Template>
  <Template brand="Bad" part="ALIAS" equiv="CROWDED"/>
</Glabels-templates>)";
  TempFolder folder;
  folder.write("paper-sizes.xml", kPaperSizes);
  folder.write("acme-templates.xml", kTemplates);
  folder.write("bad-templates.xml", hostile);
  const TemplateLibrary library = TemplateLibrary::load(folder.path().string());
  std::vector<std::string> names;
  for (const Stock& stock : library.all()) names.push_back(stock.name);
  EXPECT_THAT(names, testing::Contains("acme-labels-al-100"));
  EXPECT_THAT(names, testing::Contains("bad-just")) << "10,000 labels on a sheet is still stock";
  for (const char* left : {"bad-long", "bad-crowded", "bad-layouts", "bad-alias"}) {
    EXPECT_THAT(names, testing::Not(testing::Contains(left)));
  }
  EXPECT_THAT(library.warnings(),
              testing::UnorderedElementsAre(testing::HasSubstr("bad-long"), testing::HasSubstr("bad-crowded"),
                                            testing::HasSubstr("bad-layouts")));
  EXPECT_THAT(library.warnings(), testing::Each(testing::HasSubstr("is left out")));
  EXPECT_THAT([&] { lookUpStock("bad-crowded", folder.path().string()); },
              testing::ThrowsMessage<StockError>(testing::HasSubstr("more than 10000 labels on a sheet")));
}

TEST(AbsurdTemplates, TheTemplatesOfDebianAreNoneOfThem) {
  const TemplateLibrary library = TemplateLibrary::load(emulator::templateFolder(std::nullopt));
  EXPECT_THAT(library.warnings(), testing::IsEmpty());
}

TEST(TemplateFolderSetting, AnEmptySettingIsTheDefault) {
  EXPECT_EQ(emulator::templateFolder(std::string("/x/y")), "/x/y");
  EXPECT_EQ(emulator::templateFolder(std::string()), emulator::templateFolder(std::nullopt));
}

}  // namespace
