// The listing of the label files on the screen, and the removal of one file by name.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/directory.h"
#include "console/text_file.h"
#include "tests/unit/console/files_fakes.h"

namespace {

using console::Text;
using files_test::errorOf;

// Checks that a listing puts the matching files on the screen in entries of fixed width and that a
// removal takes one named file off the disk, and which error number is raised when either cannot
// be done. The tests fill a disk held in memory, call list or remove, then look at the screen
// rows, the cursor and the disk's map. The directory and the text files work on the same disk, and
// a name the text files hold open must be refused for removal, so the fixture builds both over
// shared objects.
class DirectoryTest : public testing::Test {
 protected:
  files_test::MemoryDisk disk;
  files_test::Console con;
  // Declaration order matters: files is built from disk and con, and directory from files, so each
  // must come after what it uses.
  console::TextFile files{disk, con.screen, con.keyboard, con.printers()};
  console::Directory directory{disk, con.screen, files};

  void addFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) disk.add(name, "x\r\n\x1a");
  }
  std::vector<Text> rows() const {
    std::vector<Text> out;
    for (int r = 1; r <= console::Screen::kRows; ++r) out.push_back(con.screen.rowText(r));
    return out;
  }
};

TEST_F(DirectoryTest, SixEntriesToARowThenTheSeventhAloneAndALineEnd) {
  addFiles({"ONE.TGW", "TWO.TGW", "THREE.TGW", "FOUR.TGW", "FIVE.TGW", "SIX.TGW", "SEVEN.TGW"});
  con.screen.moveCursor(14, 1);
  directory.list("*.TGW");
  // An entry is 8 + 1 + 3 bytes and a blank, 13 columns, so six take 78 of the 80 and two blanks
  // remain.
  EXPECT_EQ(con.screen.rowText(14),
            "ONE     .TGW TWO     .TGW THREE   .TGW FOUR    .TGW FIVE    .TGW SIX     .TGW   ");
  EXPECT_EQ(con.screen.rowText(15), "SEVEN   .TGW" + Text(68, ' '));
  EXPECT_EQ(con.screen.cursorRow(), 16);
  EXPECT_EQ(con.screen.cursorColumn(), 1);
}

TEST_F(DirectoryTest, AFullRowEndsRightAfterItsSixthEntry) {
  addFiles({"A.TGW", "B.TGW", "C.TGW", "D.TGW", "E.TGW", "F.TGW"});
  con.screen.moveCursor(3, 1);
  directory.list("*.TGW");
  for (int column : {1, 14, 27, 40, 53, 66}) EXPECT_EQ(con.screen.cell(3, column).code, 'A' + (column - 1) / 13);
  EXPECT_EQ(con.screen.cursorRow(), 4) << "one line end only";
  EXPECT_EQ(con.screen.cursorColumn(), 1);
  EXPECT_EQ(con.screen.rowText(4), Text(80, ' '));
}

TEST_F(DirectoryTest, ShowsOnlyRegularFilesWhoseNamesComeBackFromTheirDiskNames) {
  addFiles({"SHOWN.TGW", "lower.TGW", "caf\xc3\xa9.TGW"});
  // ABCDEFGHTGW converts to the fields ABCDEFGH and TGW, whose host name is ABCDEFGH.TGW: it does
  // not come back as itself, so it is left out. "AB .TGW" drops out likewise, because its blank is
  // trimmed. The long COM1: name must be passed over without an error ending the listing.
  addFiles({"other.txt", "x.tgw", "NOEXT", "ABCDEFGHIJ.TGW", "A.B.TGW", "AB .TGW", "X.TGW ", "C:X.TGW",
            "A\x01.TGW", "bad\xff.TGW", "\xe2\x82\xac.TGW", ".TGW", ".tagwell-save-0badf00d", "ABCDEFGHTGW",
            "COM1:" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.TGW"});
  // The name matches the pattern, so only its kind can keep it off the screen.
  disk.addOther("DIR.TGW");
  con.screen.moveCursor(1, 1);
  directory.list("*.TGW");
  EXPECT_EQ(con.screen.rowText(1), "SHOWN   .TGW lower   .TGW caf\x82    .TGW" + Text(42, ' '));
  EXPECT_EQ(con.screen.rowText(2), Text(80, ' '));
}

TEST_F(DirectoryTest, KeepsTheDirectorysOwnOrder) {
  // This order is neither ascending nor descending, so a sort in either direction would show.
  addFiles({"ZULU.TGW", "ALPHA.TGW", "MIKE.TGW"});
  directory.list("*.TGW");
  EXPECT_EQ(con.screen.rowText(1).substr(0, 38), "ZULU    .TGW ALPHA   .TGW MIKE    .TGW");
}

TEST_F(DirectoryTest, NoMatchingFileRaises53AndShowsNothing) {
  addFiles({"a.txt", "b.tgw"});
  // Column 5 makes a stray line end visible, since that would move the cursor to column 1.
  con.screen.moveCursor(14, 5);
  const std::vector<Text> before = rows();
  EXPECT_EQ(errorOf([&] { directory.list("*.TGW"); }), 53);
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(con.screen.cursorRow(), 14);
  EXPECT_EQ(con.screen.cursorColumn(), 5);
}

TEST_F(DirectoryTest, AListingFailureOfTheHostIsReported) {
  addFiles({"A.TGW"});
  disk.listErr = EIO;
  EXPECT_EQ(errorOf([&] { directory.list("*.TGW"); }), 72);
  disk.listErr = EACCES;
  EXPECT_EQ(errorOf([&] { directory.list("*.TGW"); }), 53);
  disk.listErr = 0;
  // The memory disk reaches only the current drive and answers ENOMEDIUM for A, which becomes 71.
  EXPECT_EQ(errorOf([&] { directory.list("A:*.TGW"); }), 71);
}

TEST_F(DirectoryTest, ManyEntriesScrollTheScreenAndEndInColumnOne) {
  for (int i = 0; i < 200; ++i) disk.add("F" + std::to_string(i) + ".TGW", "x");
  con.screen.moveCursor(14, 1);
  directory.list("*.TGW");
  EXPECT_EQ(con.screen.cursorRow(), 24);
  EXPECT_EQ(con.screen.cursorColumn(), 1);
  // 200 entries are 33 full rows and one of two: the last row shown holds the last two.
  EXPECT_EQ(con.screen.rowText(23).substr(0, 26), "F198    .TGW F199    .TGW ");
  // There are 34 line ends from row 14: the first 10 bring the cursor to row 24, and the other 24
  // each scroll.
  EXPECT_EQ(con.screen.scrollCount(), 34u - 10u);
}

TEST_F(DirectoryTest, OtherPatternsMatchByField) {
  addFiles({"A.TGW", "README", "B.TXT"});
  directory.list("*.*");
  EXPECT_EQ(con.screen.rowText(1).substr(0, 38), "A       .TGW README       B       .TXT");
  con.screen.moveCursor(5, 1);
  directory.list("?.T*");
  EXPECT_EQ(con.screen.rowText(5).substr(0, 26), "A       .TGW B       .TXT ");
  EXPECT_EQ(errorOf([&] { directory.list("LPT1:*.TGW"); }), 64);
}

// --- remove ---

TEST_F(DirectoryTest, RemoveDeletesExactlyTheFileOfThatName) {
  addFiles({"A.TGW", "a.TGW", "A.TGX", "AA.TGW"});
  directory.remove("A.TGW");
  EXPECT_EQ(disk.files.count("A.TGW"), 0u);
  EXPECT_EQ(disk.files.size(), 3u);
  directory.remove("C:a.TGW");
  EXPECT_EQ(disk.files.count("a.TGW"), 0u);
  EXPECT_EQ(disk.files.size(), 2u);
}

TEST_F(DirectoryTest, RemoveRefusesBadNamesMissingFilesAndOpenFiles) {
  addFiles({"OPEN.TGW", "W.TGW"});
  disk.addOther("DIR.TGW");
  EXPECT_EQ(errorOf([&] { directory.remove(".TGW"); }), 64);
  EXPECT_EQ(errorOf([&] { directory.remove("ABCDEFGHI.TGW"); }), 64);
  EXPECT_EQ(errorOf([&] { directory.remove("LPT1:X.TGW"); }), 64);
  EXPECT_EQ(errorOf([&] { directory.remove("KYBD:"); }), 64);
  EXPECT_EQ(errorOf([&] { directory.remove("COM1:" + Text(70, 'x')); }), 64);
  EXPECT_EQ(errorOf([&] { directory.remove("NONE.TGW"); }), 53);
  EXPECT_EQ(errorOf([&] { directory.remove("DIR.TGW"); }), 53);
  EXPECT_EQ(errorOf([&] { directory.remove("B:OPEN.TGW"); }), 71);
  files.openForReading(1, "OPEN.TGW");
  // The save goes to a temporary file, so the old W.TGW is still on the disk and only the open
  // number protects it.
  files.openForWriting(2, "W.TGW");
  EXPECT_EQ(errorOf([&] { directory.remove("OPEN.TGW"); }), 55);
  // "@:" means the current drive, so this is the same open file under another spelling.
  EXPECT_EQ(errorOf([&] { directory.remove("@:OPEN.TGW"); }), 55);
  EXPECT_EQ(errorOf([&] { directory.remove("W.TGW"); }), 55);
  EXPECT_EQ(disk.files.size(), 2u);
  files.closeAll();
  directory.remove("OPEN.TGW");
  EXPECT_EQ(disk.files.count("OPEN.TGW"), 0u);
}

TEST_F(DirectoryTest, ARefusedDeletionIsReported) {
  addFiles({"A.TGW"});
  disk.removeErr = EROFS;
  EXPECT_EQ(errorOf([&] { directory.remove("A.TGW"); }), 70);
  disk.removeErr = EIO;
  EXPECT_EQ(errorOf([&] { directory.remove("A.TGW"); }), 72);
  EXPECT_EQ(disk.files.count("A.TGW"), 1u);
}

}  // namespace
