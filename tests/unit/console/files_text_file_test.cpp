// Numbered text files over a disk held in memory: the file format as written, the reading
// rules, the devices, every failure, and the safe save that keeps the old file on failure.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <variant>
#include <vector>

#include "console/text_file.h"
#include "tests/unit/console/files_fakes.h"

namespace {

using console::Text;
using files_test::Bytes;
using files_test::bytesOf;
using files_test::errorOf;

// Drives text files by number through opening, writing or reading lines, and closing, and checks
// the bytes on the disk, the lines read back and the error numbers raised. Written lines collect
// in a buffer of 128 bytes and go to a temporary file block by block; closing adds the byte 26,
// flushes, and renames the temporary file over the target, so the old file survives any failure
// before that. The memory disk counts its operations and can fail at a chosen block, which lets
// the tests fix the exact moment of each write and read. Devices take the same calls but leave the
// disk alone.
class TextFileTest : public testing::Test {
 protected:
  files_test::MemoryDisk disk;
  files_test::Console con;
  // It is built over disk and con, so both must be declared before it and are destroyed after it.
  console::TextFile files{disk, con.screen, con.keyboard, con.printers()};

  // Uses number 1, which must be free, and closes whatever else is open as well. The file is on
  // the disk only once closeAll has returned.
  void save(const Text& name, const std::vector<Text>& lines) {
    files.openForWriting(1, name);
    for (const Text& line : lines) files.writeLine(1, line);
    files.closeAll();
  }
  // Throws when the file is absent. The reference stays good when a later save replaces the
  // contents, but iterators taken from it do not.
  const Bytes& onDisk(const std::string& host) { return disk.files.at(host); }
};

// --- the format as written ---

TEST_F(TextFileTest, FiveShortLinesMakeOneBlockClosedBy26AndZeros) {
  save("LABEL.TGW", {"John Smith", "1 Main St", "Springfield", "IL 62701", "555-1234"});
  Bytes expected = bytesOf("John Smith\r\n1 Main St\r\nSpringfield\r\nIL 62701\r\n555-1234\r\n\x1a");
  // The lines take 12 + 11 + 13 + 10 + 10 = 56 bytes and the 26 makes 57, so 71 zeros fill the
  // block.
  expected.resize(128, 0);
  EXPECT_EQ(onDisk("LABEL.TGW"), expected);
}

TEST_F(TextFileTest, NoLineIsOneBlockOfThe26AndZeros) {
  save("EMPTY.TGW", {});
  Bytes expected(128, 0);
  expected[0] = 26;
  EXPECT_EQ(onDisk("EMPTY.TGW"), expected);
}

TEST_F(TextFileTest, ExactlyOneBlockOfLinesPutsThe26InASecondBlockFilledWithLeftovers) {
  const Text line(126, 'Q');  // with its line end, 128 bytes
  save("FULL.TGW", {line});
  const Bytes& data = onDisk("FULL.TGW");
  // The line fills the first block, so the 26 goes to the start of the same buffer for a second
  // block. The 127 bytes behind it are still those of the line: 125 times Q, then 13 and 10. Zeros
  // appear as filler only where the buffer has not been used before.
  ASSERT_EQ(data.size(), 256u);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 128), bytesOf(line + "\r\n"));
  EXPECT_EQ(data[128], 26);
  // The filler is what the buffer held from the block before.
  EXPECT_EQ(Bytes(data.begin() + 129, data.end()), Bytes(data.begin() + 1, data.begin() + 128));
}

TEST_F(TextFileTest, LongLinesGoOutInWholeBlocksOnlyWhenTheBufferOverflows) {
  files.openForWriting(1, "LONG.TGW");
  files.writeLine(1, Text(126, 'a'));  // fills the buffer exactly: nothing written yet
  EXPECT_EQ(disk.blockWrites, 0);
  files.writeLine(1, Text(300, 'b'));
  // Now 128 + 302 = 430 bytes have been written: three whole blocks, 384 bytes, are out and 46
  // wait in the buffer.
  EXPECT_EQ(disk.blockWrites, 3);
  EXPECT_TRUE(disk.files.empty()) << "nothing is in place before the close";
  files.closeAll();
  EXPECT_EQ(disk.blockWrites, 4);
  const Bytes& data = onDisk("LONG.TGW");
  ASSERT_EQ(data.size(), 512u);
  // The 26 stands right behind the 430 bytes of data, in the fourth block, which only the close
  // writes.
  EXPECT_EQ(data[128 + 302], 26);
}

TEST_F(TextFileTest, ALabelCostsOneBlockWriteOneFlushOneRename) {
  save("ONE.TGW", {"a", "b", "c", "d", "e"});
  EXPECT_EQ(disk.blockWrites, 1);
  EXPECT_EQ(disk.syncs, 1);
  EXPECT_EQ(disk.renames, 1);
  files.openForReading(1, "ONE.TGW");
  for (int i = 0; i < 5; ++i) files.readLine(1);
  EXPECT_TRUE(files.atEnd(1));
  files.closeAll();
  // The 26 lies in the first block, so the end is known without asking the disk for a second one.
  EXPECT_EQ(disk.blockReads, 1);
}

TEST_F(TextFileTest, SavingUnderAnExistingNameReplacesItOnlyAtTheClose) {
  disk.add("OLD.TGW", "old\r\n\x1a");
  files.openForWriting(1, "OLD.TGW");
  files.writeLine(1, "new");
  EXPECT_EQ(onDisk("OLD.TGW"), bytesOf("old\r\n\x1a"));
  files.closeAll();
  // Only the first six bytes are compared, because the rest of the block is filler.
  EXPECT_EQ(Bytes(onDisk("OLD.TGW").begin(), onDisk("OLD.TGW").begin() + 6), bytesOf("new\r\n\x1a"));
  EXPECT_EQ(disk.temporaries(), 0u);
}

TEST_F(TextFileTest, LinesWrittenReadBackUnchanged) {
  // Commas and quotes are stored as they are, without any quoting, and an empty line must not be
  // taken for the end of the data.
  const std::vector<Text> lines = {"Smith, John", "\"quoted\"", "", "caf\x82", Text(254, 'x'), Text(255, 'y')};
  save("BACK.TGW", lines);
  files.openForReading(1, "BACK.TGW");
  for (const Text& line : lines) EXPECT_EQ(files.readLine(1), line);
  // A line of the longest length takes its own line end: nothing is left after it.
  EXPECT_TRUE(files.atEnd(1));
}

// --- the reading rules ---

struct Read {
  // A step in which readLine must return exactly this line.
  Text line;
};
// A step that asks atEnd. It takes nothing from the file, so it may stand before any read.
struct AtEnd {
  bool value;
};
// A step in which readLine must raise 62, as it must on each repeat.
struct PastEnd {};
using Step = std::variant<Read, AtEnd, PastEnd>;

struct ReadCase {
  const char* what;
  // The exact bytes of the host file; no 26 or filler is added to them.
  Text data;
  std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.what; }

// The parameter comes from WithParamInterface and not from TestWithParam, which would bring in
// testing::Test a second time beside the one of TextFileTest.
class ReadingRulesTest : public TextFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingRulesTest, ReadsLineByLine) {
  const ReadCase& c = GetParam();
  disk.add("F.TGW", c.data);
  files.openForReading(1, "F.TGW");
  int step = 0;
  for (const Step& s : c.steps) {
    ++step;
    if (const auto* read = std::get_if<Read>(&s)) {
      EXPECT_EQ(files.readLine(1), read->line) << "step " << step;
    } else if (const auto* end = std::get_if<AtEnd>(&s)) {
      EXPECT_EQ(files.atEnd(1), end->value) << "step " << step;
    } else {
      EXPECT_EQ(errorOf([&] { files.readLine(1); }), 62) << "step " << step;
    }
  }
}

// Kept as a string of its own because a hex escape takes in all hex digits that follow: "\x1aCD"
// in one literal would not be a 26 and then CD.
const Text k26 = "\x1a";

// A line ends at a 13, at the end of the data or at 255 bytes; a 10 right after the 13 is dropped,
// zeros are skipped, and a 10 inside a line makes the next byte plain data. A short file "X\r\n"
// counts as a block with 125 zeros behind it: after X it is not at the end, because a zero is not
// a 26, so one more read skips the zeros and returns an empty line. A full 128-byte block without
// a 26 has no such zeros and ends at once.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ReadingRulesTest,
    testing::Values(
        ReadCase{"a 300-byte line reads as 255 and then 45 bytes", Text(300, 'A') + "\r\n" + k26,
                 {Read{Text(255, 'A')}, Read{Text(45, 'A')}, AtEnd{true}, PastEnd{}}},
        ReadCase{"a 255-byte line takes the line end right after it", Text(255, 'B') + "\r\n" + k26,
                 {Read{Text(255, 'B')}, AtEnd{true}, PastEnd{}}},
        ReadCase{"a 255-byte line then 13 alone: the next byte starts the next line",
                 Text(255, 'B') + "\rC\r\n" + k26, {Read{Text(255, 'B')}, Read{"C"}, AtEnd{true}}},
        ReadCase{"a 255-byte line takes one line end; a second one is an empty line",
                 Text(255, 'B') + "\r\n\r\nC\r\n" + k26, {Read{Text(255, 'B')}, Read{""}, Read{"C"}, AtEnd{true}}},
        ReadCase{"a 255-byte line then a 10 alone: the 10 starts the next line", Text(255, 'B') + "\nC\r\n" + k26,
                 {Read{Text(255, 'B')}, Read{"\nC"}, AtEnd{true}}},
        ReadCase{"a 255-byte line then a zero: the 13 after it is the next line's end",
                 Text(255, 'B') + Text("\0\r\nC\r\n", 6) + k26, {Read{Text(255, 'B')}, Read{""}, Read{"C"}}},
        ReadCase{"a 255-byte line whose line end is split across two blocks", "\r\n" + Text(124, 'x') + "\r\n" +
                 Text(255, 'B') + "\r" + Text(1, '\n') + "C\r\n" + k26,
                 {Read{""}, Read{Text(124, 'x')}, Read{Text(255, 'B')}, Read{"C"}, AtEnd{true}}},
        ReadCase{"a whole block ending with a line end and no 26", "X\r\n" + Text(123, 'Y') + "\r\n",
                 {Read{"X"}, Read{Text(123, 'Y')}, AtEnd{true}, PastEnd{}}},
        ReadCase{"a short block reads as if filled with zeros", "X\r\n",
                 {Read{"X"}, AtEnd{false}, Read{""}, AtEnd{true}, PastEnd{}}},
        ReadCase{"zero padding without a 26", Text("X\r\n") + Text(125, '\0'),
                 {AtEnd{false}, Read{"X"}, AtEnd{false}, Read{""}, AtEnd{true}}},
        ReadCase{"a 26 inside a line ends the data", "AB" + k26 + "CD\r\n",
                 {Read{"AB"}, AtEnd{true}, PastEnd{}, PastEnd{}}},
        ReadCase{"a 26 first: no data at all", k26 + "hidden\r\n", {AtEnd{true}, PastEnd{}}},
        ReadCase{"an empty file", "", {AtEnd{true}, PastEnd{}}},
        ReadCase{"a lone 10 runs two lines together", "AB\nCD\r\n" + k26, {Read{"AB\nCD"}, AtEnd{true}}},
        ReadCase{"10 then 13 stays inside the line", "AB\n\rCD\r\n" + k26, {Read{"AB\n\rCD"}, AtEnd{true}}},
        ReadCase{"10, 10, 13: each 10 takes the next byte as data", "A\n\n\rB\r\n" + k26, {Read{"A\n\n\rB"}}},
        ReadCase{"10, 0, 13: the zero is skipped and the 13 ends the line", Text("A\n\0\rB", 5) + k26,
                 {Read{"A\n"}, Read{"B"}, AtEnd{true}}},
        ReadCase{"10 right before the end of the data", "A\n" + k26, {Read{"A\n"}, AtEnd{true}, PastEnd{}}},
        ReadCase{"13 without 10: the next byte starts the next line", "A\rB\r\n" + k26,
                 {Read{"A"}, Read{"B"}, AtEnd{true}}},
        ReadCase{"13 then the 26", "A\r" + k26, {Read{"A"}, AtEnd{true}, PastEnd{}}},
        ReadCase{"a line end split across two blocks", Text(127, 'A') + "\r" + "\nB\r\n" + k26,
                 {Read{Text(127, 'A')}, Read{"B"}, AtEnd{true}}},
        ReadCase{"a 13 ending a block, another byte starting the next", Text(127, 'A') + "\rB\r\n" + k26,
                 {Read{Text(127, 'A')}, Read{"B"}, AtEnd{true}}},
        ReadCase{"zeros are never part of a line", Text("\0A\0\0B\r\n", 7) + k26, {Read{"AB"}, AtEnd{true}}},
        ReadCase{"an empty line is no end", "\r\nX\r\n" + k26, {AtEnd{false}, Read{""}, Read{"X"}, AtEnd{true}}},
        ReadCase{"a full line ending in a 10 leaves the next byte to the ordinary rules",
                 Text(254, 'C') + "\n\rD\r\n" + k26, {Read{Text(254, 'C') + "\n"}, Read{""}, Read{"D"}}},
        ReadCase{"no line end at all, 300 bytes", Text(300, 'Z'),
                 {Read{Text(255, 'Z')}, Read{Text(45, 'Z')}, AtEnd{true}, PastEnd{}}},
        ReadCase{"four lines only", "1\r\n2\r\n3\r\n4\r\n" + k26,
                 {Read{"1"}, Read{"2"}, Read{"3"}, Read{"4"}, AtEnd{true}}}));

TEST_F(TextFileTest, AHugeFileWithoutLineEndsReadsIn255ByteLines) {
  Bytes data(100000, 'x');
  data[50000] = '\r';  // one line end in the middle
  disk.add("HUGE.TGW", data);
  files.openForReading(1, "HUGE.TGW");
  std::size_t total = 0;
  int lines = 0;
  while (!files.atEnd(1)) {
    const Text line = files.readLine(1);
    ASSERT_LE(line.size(), 255u);
    total += line.size();
    ++lines;
  }
  // All bytes but the one 13 come back; the zeros that fill the last short block are not counted,
  // since they are no part of a line.
  EXPECT_EQ(total, 99999u);
  // On each side 196 full lines take 49980 bytes, and a last line holds the remaining 20 or 19.
  EXPECT_EQ(lines, 197 + 197);  // 50000 and 49999 bytes in lines of up to 255
}

TEST_F(TextFileTest, BinaryBytesReadByTheRules) {
  Bytes data;
  for (int b = 0; b < 256; ++b) data.push_back(static_cast<std::uint8_t>(b));
  disk.add("BIN.TGW", data);
  files.openForReading(1, "BIN.TGW");
  // 1 to 9, the 10 with 11 after it, 12, then the 13 ends the line (14 is put back).
  EXPECT_EQ(files.readLine(1), Text("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"));
  // This line starts with the 14 that was put back and stops before the 26, so the bytes from 27
  // on are never returned.
  EXPECT_EQ(files.readLine(1), Text("\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"));
  EXPECT_TRUE(files.atEnd(1));
}

// A read that goes on through many blocks without making a line (a megabyte of zero bytes)
// lets the long-read watch look every so often, and what the watch does (end the program)
// ends the read there; a label's read of a block or two never calls it.
TEST_F(TextFileTest, ALongReadLetsTheWatchEndItAndAShortOneNeverCallsIt) {
  // A type local to this test, so that only the watch's own throw can satisfy the check below.
  struct Stopped {};
  int looks = 0;
  bool stopAtTheNextLook = false;
  // The watch refers to variables of this test while files belongs to the fixture and lives
  // longer, so nothing may read through files after the body has returned.
  files.setLongReadWatch([&] {
    ++looks;
    if (stopAtTheNextLook) throw Stopped{};
  });
  disk.add("LABEL.TGW", "1\r\n2\r\n3\r\n4\r\n5\r\n" + Text(300, 'x') + "\r\n\x1a");
  files.openForReading(1, "LABEL.TGW");
  // The sixth read returns the first 255 of the 300 bytes. It reaches into the third block, and
  // still the watch is not called.
  for (int i = 0; i < 6; ++i) files.readLine(1);
  files.closeAll();
  EXPECT_EQ(looks, 0);

  disk.add("ZEROS.TGW", Bytes(1 << 20, 0));
  files.openForReading(1, "ZEROS.TGW");
  EXPECT_EQ(files.readLine(1), "") << "left alone, the read goes on to the end";
  const int looksInAMegabyte = looks;
  // A megabyte is 8192 blocks, so 64 looks mean one for every 128 blocks.
  EXPECT_GE(looksInAMegabyte, 64) << "a look at least every 16 KB";
  files.closeAll();

  looks = 0;
  stopAtTheNextLook = true;
  files.openForReading(1, "ZEROS.TGW");
  EXPECT_THROW(files.readLine(1), Stopped);
  // One look shows that the exception left readLine at once and that the read did not go on after
  // it.
  EXPECT_EQ(looks, 1);
}

// --- failures ---

TEST_F(TextFileTest, OpeningRefusesBadNamesAndNumbers) {
  // A malformed name is 52 here, while the directory's remove gives 64 for the same kind of name.
  for (const Text& name : {Text("ABCDEFGHI.TGW"), Text(".TGW"), Text("Z:A.TGW"), Text("PRN:A")}) {
    EXPECT_EQ(errorOf([&] { files.openForWriting(1, name); }), 52) << name;
    EXPECT_EQ(errorOf([&] { files.openForReading(1, name); }), 52) << name;
  }
  disk.add("A.TGW", "x");
  // Valid numbers run from 1 to 127, so the cases 0 and 128 lie just outside.
  for (int number : {0, -1, 128, 1000}) {
    EXPECT_EQ(errorOf([&] { files.openForWriting(number, "A.TGW"); }), 52) << number;
    EXPECT_EQ(errorOf([&] { files.openForReading(number, "A.TGW"); }), 52) << number;
  }
  files.openForReading(127, "A.TGW");
  // Port settings that are too long raise 64 in the name conversion itself, so the 52 of other bad
  // names does not apply.
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "COM1:" + Text(65, 'x')); }), 64);
}

TEST_F(TextFileTest, ANumberAlreadyOpenIsRefusedInBothDirections) {
  disk.add("A.TGW", "x\r\n");
  files.openForReading(1, "A.TGW");
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "B.TGW"); }), 55);
  EXPECT_EQ(errorOf([&] { files.openForReading(1, "A.TGW"); }), 55);
  // The number is refused even for a device, which needs no file on the disk.
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "SCRN:"); }), 55);
}

TEST_F(TextFileTest, AFileOpenUnderAnotherNumberCannotBeOpenedForWriting) {
  disk.add("A.TGW", "x\r\n");
  files.openForReading(2, "A.TGW");
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "A.TGW"); }), 55);
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "C:A.TGW"); }), 55) << "drive 0 is drive C";
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "@:A.TGW"); }), 55);
  // errorOf gives 0 when nothing is raised, so number 1 is open from here on and the next cases
  // need other numbers.
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "a.TGW"); }), 0) << "another name in lower case";
  EXPECT_EQ(errorOf([&] { files.openForWriting(3, "B.TGW"); }), 0);
  // Two saves under one name would replace each other's file at the close, so the second is
  // refused although B.TGW is not on the disk yet.
  EXPECT_EQ(errorOf([&] { files.openForWriting(4, "B.TGW"); }), 55);
  // Reading the same file twice is allowed.
  EXPECT_EQ(errorOf([&] { files.openForReading(5, "A.TGW"); }), 0);
}

TEST_F(TextFileTest, AMissingFileIsNotFoundAndLeavesTheNumberFree) {
  EXPECT_EQ(errorOf([&] { files.openForReading(1, "NONE.TGW"); }), 53);
  disk.add("NONE.TGW", "x\r\n");
  // This would raise 55 if the failed opening had kept number 1.
  files.openForReading(1, "NONE.TGW");
  EXPECT_EQ(files.readLine(1), "x");
}

// The two numbers are what opening for writing and for reading must raise, with 0 for success.
// LPT3 gives 68 because the test console builds that printer without a port.
TEST_F(TextFileTest, DevicesAreRefusedWhereTheyCannotBeOpened) {
  struct DeviceCase {
    Text name;
    int writing;
    int reading;
  };
  const DeviceCase cases[] = {
      {"CAS1:X", 68, 68}, {"COM1:", 68, 68},   {"com2:9600,N,8,1", 68, 68}, {"LPT3:X", 68, 68},
      {"KYBD:X", 54, 0},  {"SCRN:X", 0, 54},  {"LPT1:X", 0, 54},           {"lpt2:", 0, 54},
  };
  for (const DeviceCase& c : cases) {
    EXPECT_EQ(errorOf([&] { files.openForWriting(1, c.name); }), c.writing) << c.name;
    // An opening that succeeded holds number 1, and the next one would then raise 55 instead of
    // its own number.
    files.abandonAll();
    EXPECT_EQ(errorOf([&] { files.openForReading(1, c.name); }), c.reading) << c.name;
    files.abandonAll();
  }
}

TEST_F(TextFileTest, OtherDrivesHaveNoDisk) {
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "A:X.TGW"); }), 71);
  EXPECT_EQ(errorOf([&] { files.openForReading(1, "b:X.TGW"); }), 71);
  // Drive C is the current drive, so the disk is asked and the answer is a missing file, not a
  // missing drive.
  EXPECT_EQ(errorOf([&] { files.openForReading(1, "C:X.TGW"); }), 53);
}

TEST_F(TextFileTest, OperationsOnTheWrongFileOrDirection) {
  disk.add("R.TGW", "line\r\n\x1a");
  EXPECT_EQ(errorOf([&] { files.writeLine(1, "x"); }), 52);
  EXPECT_EQ(errorOf([&] { files.readLine(1); }), 52);
  EXPECT_EQ(errorOf([&] { files.atEnd(1); }), 52);
  files.openForReading(1, "R.TGW");
  files.openForWriting(2, "W.TGW");
  files.openForWriting(3, "SCRN:");
  files.openForReading(4, "KYBD:");
  EXPECT_EQ(errorOf([&] { files.writeLine(1, "x"); }), 54);
  EXPECT_EQ(errorOf([&] { files.writeLine(4, "x"); }), 54);
  // Reading from a file open for writing is 62, past the end, while writing to one open for
  // reading is 54.
  EXPECT_EQ(errorOf([&] { files.readLine(2); }), 62);
  EXPECT_EQ(errorOf([&] { files.readLine(3); }), 62);
  EXPECT_EQ(errorOf([&] { files.atEnd(2); }), 54);
  EXPECT_EQ(errorOf([&] { files.atEnd(3); }), 5);
  // The keyboard can be read but has no end to ask for, so it gives 5 like the screen.
  EXPECT_EQ(errorOf([&] { files.atEnd(4); }), 5);
  EXPECT_EQ(files.readLine(1), "line");
  EXPECT_EQ(errorOf([&] { files.readLine(1); }), 62);
  EXPECT_EQ(errorOf([&] { files.readLine(1); }), 62);
}

TEST_F(TextFileTest, ACreationTheHostRefusesRaisesItsNumberAndLeavesTheNumberFree) {
  disk.add("OLD.TGW", "old");
  struct CreateCase {
    int err;
    int number;
  };
  for (const CreateCase c : {CreateCase{ENOSPC, 67}, CreateCase{EMFILE, 67}, CreateCase{EROFS, 70},
                             CreateCase{EACCES, 70}, CreateCase{EIO, 72}, CreateCase{ENXIO, 71}}) {
    disk.createErr = c.err;
    EXPECT_EQ(errorOf([&] { files.openForWriting(1, "OLD.TGW"); }), c.number) << c.err;
    disk.createErr = 0;
    // Succeeds only if the refused creation left neither the number nor the name in use.
    EXPECT_EQ(errorOf([&] { files.openForReading(1, "OLD.TGW"); }), 0);
    files.closeAll();
  }
  EXPECT_EQ(onDisk("OLD.TGW"), bytesOf("old"));
}

class SaveFailureTest : public TextFileTest {
 protected:
  // These are 12 bytes without filler, so a file saved anew, in whole blocks, could not be
  // mistaken for it.
  const Bytes old = bytesOf("old label\r\n\x1a");
  void SetUp() override { disk.add("OLD.TGW", old); }
  // The memory disk keeps a save after a failed write, flush or rename until it is told to remove
  // it, so a count of 0 proves that the text file cleaned up. The file count catches a save that
  // landed under another name.
  void expectOldFileKept() {
    EXPECT_EQ(onDisk("OLD.TGW"), old);
    EXPECT_EQ(disk.temporaries(), 0u) << "the temporary file is gone";
    EXPECT_EQ(disk.files.size(), 1u);
  }
};

TEST_F(SaveFailureTest, DiskFullAtTheCloseOfOneBlockClosesTheFileAndKeepsTheOld) {
  // With no block chosen, every write fails. The five lines are 35 bytes and stay in the buffer,
  // so the failure comes only at the close.
  disk.writeErr = ENOSPC;
  files.openForWriting(1, "OLD.TGW");
  for (int i = 0; i < 5; ++i) files.writeLine(1, "short");
  EXPECT_EQ(errorOf([&] { files.closeAll(); }), 61);
  expectOldFileKept();
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "NEW.TGW"); }), 0) << "number 1 is free again";
}

TEST_F(SaveFailureTest, DiskFullInTheMiddleClosesTheFileAtOnce) {
  disk.writeErr = EDQUOT;
  disk.writeErrAtBlock = 2;
  files.openForWriting(1, "OLD.TGW");
  files.writeLine(1, Text(200, 'a'));
  // The first line sent one block and left 74 bytes. With 202 more the buffer overflows again, and
  // this second block write is the one that fails.
  EXPECT_EQ(errorOf([&] { files.writeLine(1, Text(200, 'b')); }), 61);
  expectOldFileKept();
  EXPECT_EQ(errorOf([&] { files.writeLine(1, "more"); }), 52) << "the file was closed";
}

TEST_F(SaveFailureTest, OtherWriteFailuresLeaveTheFileOpenWithNothingMoreWritten) {
  struct WriteCase {
    int err;
    int number;
  };
  for (const WriteCase c : {WriteCase{EROFS, 70}, WriteCase{EIO, 72}, WriteCase{ENXIO, 71}, WriteCase{EFBIG, 57}}) {
    disk.writeErr = c.err;
    files.openForWriting(1, "OLD.TGW");
    files.writeLine(1, "new");
    EXPECT_EQ(errorOf([&] { files.closeAll(); }), c.number) << c.err;
    expectOldFileKept();
    EXPECT_EQ(errorOf([&] { files.openForWriting(1, "X.TGW"); }), 55) << "still open";
    // The number of the first failure is raised again, so a caller that goes on writing cannot
    // take the save for a good one.
    EXPECT_EQ(errorOf([&] { files.writeLine(1, "x"); }), c.number) << "its data is lost";
    // The disk works again, yet the save is not taken up: part of its data is gone, and renaming
    // it would replace the old file with a damaged one.
    disk.writeErr = 0;
    files.closeAll();  // drops it: nothing is renamed
    expectOldFileKept();
  }
  // The counter runs over all four rounds, so not one of them tried a rename.
  EXPECT_EQ(disk.renames, 0);
}

TEST_F(SaveFailureTest, AFailedFlushOrRenameKeepsTheOldFile) {
  disk.syncErr = EIO;
  files.openForWriting(1, "OLD.TGW");
  files.writeLine(1, "new");
  EXPECT_EQ(errorOf([&] { files.closeAll(); }), 72);
  expectOldFileKept();
  // The failed flush left the file open. This close drops it without raising, although syncErr is
  // still set, and frees number 1 for the next part.
  files.closeAll();
  disk.syncErr = 0;
  disk.renameErr = EROFS;
  files.openForWriting(1, "OLD.TGW");
  files.writeLine(1, "new");
  EXPECT_EQ(errorOf([&] { files.closeAll(); }), 70);
  expectOldFileKept();
}

TEST_F(SaveFailureTest, AbandonAllDiscardsSavesAndClosesReads) {
  files.openForReading(2, "OLD.TGW");
  files.openForWriting(1, "NEW.TGW");
  files.openForWriting(3, "OLD2.TGW");
  files.writeLine(1, Text(300, 'n'));  // two blocks are in the temporary file already
  files.openForWriting(4, "SCRN:");
  files.abandonAll();
  expectOldFileKept();
  EXPECT_EQ(disk.renames, 0);
  // 52 means the number is not open, for reads, saves and the screen alike.
  for (int number = 1; number <= 4; ++number) EXPECT_EQ(errorOf([&] { files.readLine(number); }), 52);
  files.openForWriting(1, "OLD.TGW");  // every number and name is free again
  files.closeAll();
}

TEST_F(TextFileTest, CloseAllGoesFromTheMostRecentAndStopsAtAFailure) {
  files.openForWriting(1, "FIRST.TGW");
  files.openForWriting(2, "SECOND.TGW");
  disk.writeErr = ENOSPC;
  disk.writeErrAtBlock = 1;
  // The failure closes SECOND, since a full disk gives up the file, and FIRST stays open for a
  // later close.
  EXPECT_EQ(errorOf([&] { files.closeAll(); }), 61);  // SECOND, opened last, failed first
  EXPECT_TRUE(disk.files.empty());
  EXPECT_EQ(errorOf([&] { files.openForWriting(1, "X.TGW"); }), 55) << "FIRST was not reached";
  disk.writeErr = 0;
  files.closeAll();
  EXPECT_EQ(disk.files.count("FIRST.TGW"), 1u);
  EXPECT_EQ(disk.files.count("SECOND.TGW"), 0u);
  files.closeAll();  // nothing open: nothing happens
  // The failed write of SECOND counts as one and the block of FIRST as the other, so the last
  // closeAll wrote nothing.
  EXPECT_EQ(disk.blockWrites, 2);
}

TEST_F(TextFileTest, AReadFailureAtOpeningLeavesNothingOpenLaterOnesKeepTheFile) {
  disk.add("R.TGW", Text(126, 'r') + "\r\n" + Text(72, 'r'));
  disk.readErr = EIO;
  disk.readErrAtBlock = 1;
  // Opening reads the first block itself, which is why a failing disk shows up here and not at the
  // first line.
  EXPECT_EQ(errorOf([&] { files.openForReading(1, "R.TGW"); }), 72);
  disk.readErrAtBlock = 3;  // the next opening reads the 2nd block of the run; the 3rd fails
  files.openForReading(1, "R.TGW");
  EXPECT_EQ(files.readLine(1), Text(126, 'r'));
  // The error changes between the calls: 71 below shows that the third block read is made by
  // atEnd, not ahead of time by the readLine before it.
  disk.readErr = ENXIO;
  EXPECT_EQ(errorOf([&] { files.atEnd(1); }), 71);
  EXPECT_EQ(errorOf([&] { files.openForReading(1, "R.TGW"); }), 55);
  disk.readErr = 0;
  // The failed read did not move the position, so the second block comes complete: 72 bytes, ended
  // by zeros and the end of the data.
  EXPECT_EQ(files.readLine(1), Text(72, 'r')) << "the read is made again";
}

// --- devices ---

TEST_F(TextFileTest, TheScreenDeviceWritesLinesAtTheCursor) {
  con.screen.moveCursor(5, 1);
  files.openForWriting(1, "SCRN:");
  files.writeLine(1, "HELLO");
  files.writeLine(1, "");
  EXPECT_EQ(con.screen.rowText(5).substr(0, 6), "HELLO ");
  // HELLO ends row 5 and the empty line ends row 6, so the cursor stands in row 7.
  EXPECT_EQ(con.screen.cursorRow(), 7);
  EXPECT_EQ(con.screen.cursorColumn(), 1);
  files.closeAll();
  EXPECT_EQ(con.screen.cursorRow(), 7) << "closing sends nothing";
  EXPECT_TRUE(disk.files.empty());
}

TEST_F(TextFileTest, PrinterDevicesSendLinesThroughTheirOwnPrinter) {
  files.openForWriting(1, "LPT1:LABEL");
  files.openForWriting(2, "lpt2:");
  files.writeLine(1, "FIRST");
  files.writeLine(2, "SECOND");
  files.closeAll();
  // A printer gets the lines and their line ends only; the 26 and the filler belong to files on
  // the disk.
  EXPECT_EQ(con.lpt1, bytesOf("FIRST\r\n"));
  EXPECT_EQ(con.lpt2, bytesOf("SECOND\r\n"));
}

// The keyboard library is the last piece this test program needs.
TEST_F(TextFileTest, TheKeyboardDeviceReadsKeysAsBytesWithoutShowingThem) {
  con.keys.add({"AB", console::Key::named(console::NamedKey::Left), "C\r", "\nD\r", "E\n\rF\r"});
  files.openForReading(1, "KYBD:");
  const Text before = con.screen.rowText(1);
  EXPECT_EQ(files.readLine(1), "ABC") << "a key without a character code is skipped";
  // A disk file drops a 10 behind the 13; here it is left for the next line, where it makes the D
  // plain data.
  EXPECT_EQ(files.readLine(1), "\nD") << "no byte is taken after the 13";
  EXPECT_EQ(files.readLine(1), "E\n\rF");
  EXPECT_EQ(con.screen.rowText(1), before);
  // Each scripted key was used, the skipped Left key included.
  EXPECT_EQ(con.keys.remaining(), 0u);
}

}  // namespace
