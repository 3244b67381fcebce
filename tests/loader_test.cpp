// The S-record loader: one table of inputs, each with its outcome and the
// bytes it leaves in the image, run through the tool's loader (a file, a
// memory stream, a pipe) and through the plain reference loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "generator.hpp"
#include "loader_cases.hpp"
#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"
#include "streams.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// An S1 record at 0000 with one byte 0xAB, padded in front with blanks to
// `width` characters before its line feed.
std::string paddedRecord(std::size_t width) {
  const std::string record = "S1040000AB50";
  return std::string(width - record.size(), ' ') + record + "\n";
}

// An S3 record of 250 data bytes 00 01 02 ... at `address` (8 digits).
std::string longS3(std::string_view address) {
  std::string line = "S3FF" + std::string(address);
  for (int i = 0; i < 250; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", i);
    line += digits;
  }
  return line + "00\n";
}

const Case cases[] = {
    {"empty file", "", loadOk, {}},
    {"worked example",
     "S107000001020304EE\nS9030000FC\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"CR LF worked example",
     "S107000001020304EE\r\nS9030000FC\r\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"no end record",
     "S107000001020304EE\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"last line without line feed",
     "S107000001020304EE",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"lowercase digits",
     "S1070000aabbccddee\n",
     loadOk,
     {{0, 0xAA}, {1, 0xBB}, {2, 0xCC}, {3, 0xDD}}},
    {"leading blanks and tabs", " \t S1041234AB00\n", loadOk, {{0x1234, 0xAB}}},
    {"CR LF endings",
     "S1041234AB00\r\nS9030000FC\r\n",
     loadOk,
     {{0x1234, 0xAB}}},
    {"wrong checksum loads", "S1041234AB99\n", loadOk, {{0x1234, 0xAB}}},
    {"checksum missing", "S1041234AB\n", loadOk, {{0x1234, 0xAB}}},
    {"checksum cut short", "S1041234AB0\n", loadOk, {{0x1234, 0xAB}}},
    {"checksum missing after four bytes",
     "S107000001020304\n",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"checksum cut short at end of file",
     "S1070000010203040",
     loadOk,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"surplus after one byte ignored",
     "S1040000ABCDEF0123\n",
     loadOk,
     {{0, 0xAB}}},
    {"surplus after the count ignored",
     "S1050010AABBCCDDEEFF\n",
     loadOk,
     {{0x10, 0xAA}, {0x11, 0xBB}}},
    {"blank after data ignored",
     "S1041234AB junk \x80\n",
     loadOk,
     {{0x1234, 0xAB}}},
    {"S2 and S3 addresses",
     "S2050023451100\nS3060000FFFE2200\n",
     loadOk,
     {{0x2345, 0x11}, {0xFFFE, 0x22}}},
    {"later write wins",
     "S1060000010203\nS1040001FF00\n",
     loadOk,
     {{0, 1}, {1, 0xFF}, {2, 3}}},
    {"records overlap",
     "S1050000AABB00\nS1040001CC00\n",
     loadOk,
     {{0, 0xAA}, {1, 0xCC}}},
    {"data above any ROM size", "S1048000AB00\n", loadOk, {{0x8000, 0xAB}}},

    // Records that skip or end.
    {"S0 and S5 unread",
     "S0\nS5\nS0zz \x80!\nS5 x\nS1040000AB00\n",
     loadOk,
     {{0, 0xAB}}},
    {"S0 and S5 without content", "S0\nS5\n", loadOk, {}},
    {"junk after S9", "S9030000FC\ngarbage\n", loadOk, {}},
    {"lines after S9 ignored",
     "S1040000AB00\nS9\nnot a record\n\n",
     loadOk,
     {{0, 0xAB}}},
    {"S7 ends", "S7\nS1040000AB00\n", loadOk, {}},
    {"S8 ends", "S8050000000000\n\n", loadOk, {}},
    {"S9 may end S3 records", "S3060000000101FF\nS9\nS4\n", loadOk, {{1, 1}}},
    {"count 03 stores nothing", "S1030000FC\n", loadOk, {}},
    {"count 00 stores nothing", "S1000000\n", loadOk, {}},
    {"count 03 needs only the address", "S1030000\n", loadOk, {}},
    {"no data never out of range",
     "S30500010000FA\nS2040100000A\n",
     loadOk,
     {}},

    // Syntax errors.
    {"blank line", "S1040000AB00\n\nS9\n", loadSyntaxError, {{0, 0xAB}}},
    {"blank line after four bytes",
     "S107000001020304EE\n\nS9030000FC\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"only blanks", "   \t\n", loadSyntaxError, {}},
    {"white space line", "  \t\r\n", loadSyntaxError, {}},
    {"blank last line", "S1040000AB00\n\n", loadSyntaxError, {{0, 0xAB}}},
    {"lowercase s", "s1040000AB00\n", loadSyntaxError, {}},
    {"lowercase s, four bytes", "s107000001020304EE\n", loadSyntaxError, {}},
    {"S alone", "S\n", loadSyntaxError, {}},
    {"S at end of file", "S", loadSyntaxError, {}},
    {"S4", "S4\n", loadSyntaxError, {}},
    {"S4 with a count", "S4030000FC\n", loadSyntaxError, {}},
    // Long enough for every S1 field: only the kind can fail it.
    {"S4 with whole fields", "S4070000000000AB00\n", loadSyntaxError, {}},
    {"S6", "S6030000FC\n", loadSyntaxError, {}},
    {"blank after S", "S 1040000AB00\n", loadSyntaxError, {}},
    {"blank after count", "S104 0000AB00\n", loadSyntaxError, {}},
    {"blank after the kind", "S1 07000001020304EE\n", loadSyntaxError, {}},
    {"blank inside data", "S1050000AB CD00\n", loadSyntaxError, {{0, 0xAB}}},
    {"count of one digit at end of file", "S10", loadSyntaxError, {}},
    {"no count at end of file", "S1", loadSyntaxError, {}},
    {"count not hex", "S1G40000AB00\n", loadSyntaxError, {}},
    {"address missing", "S103\n", loadSyntaxError, {}},
    {"address short", "S103000\n", loadSyntaxError, {}},
    {"S3 address short", "S3050000000\n", loadSyntaxError, {}},
    {"address not hex", "S10400x0AB00\n", loadSyntaxError, {}},
    {"line ends inside the second data byte",
     "S107000001020\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}}},
    {"line ends before last data byte",
     "S10700000102030\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}, {2, 3}}},
    {"data byte not hex",
     "S10600000102ZZ04\n",
     loadSyntaxError,
     {{0, 1}, {1, 2}}},
    {"high byte before S", "\x80S1040000AB00\n", loadSyntaxError, {}},
    {"no-break space before S", "\xa0S1040000AB00\n", loadSyntaxError, {}},
    {"high byte in data", "S1050000AB\xc1\x81\n", loadSyntaxError, {{0, 0xAB}}},
    {"byte 0x80 as first data digit",
     "S1040000\x80"
     "1\n",
     loadSyntaxError,
     {}},
    {"NUL in count",
     std::string("S1\0\x34\x30\x30\x30\x30\x41\x42\n", 11),
     loadSyntaxError,
     {}},
    {"NUL in data",
     std::string("S1050000AB\0C\n", 13),
     loadSyntaxError,
     {{0, 0xAB}}},
    {"NUL in first data byte",
     std::string("S1040000A\0B\n", 12),
     loadSyntaxError,
     {}},
    {"NUL after data, then S9",
     std::string("S1040000AB\0zz\nS9\n", 17),
     loadOk,
     {{0, 0xAB}}},
    {"NUL after data ignored",
     std::string("S1041234AB\0zz\n", 14),
     loadOk,
     {{0x1234, 0xAB}}},
    {"error ends the load",
     "S1040000AB00\nX\nS1040001CD00\n",
     loadSyntaxError,
     {{0, 0xAB}}},

    // The range test, per stored byte, against 64 KiB.
    {"last cell", "S104FFFFAB00\n", loadOk, {{0xFFFF, 0xAB}}},
    {"S2 at 0x10000", "S205010000AB00\n", loadRangeError, {}},
    {"S3 far out", "S307FFFFFFFF010200\n", loadRangeError, {}},
    // Start addresses where start + length wraps in 32 bits.
    {"S3 of 250 bytes at FFFFFF06", longS3("FFFFFF06"), loadRangeError, {}},
    {"S2 at FFFFFF", "S205FFFFFFAB00\n", loadRangeError, {}},
    {"FFFF with a checksum stored", "S104FFFFAB52\n", loadOk, {{0xFFFF, 0xAB}}},
    {"FFFF then out of range",
     "S105FFFFABCD00\n",
     loadRangeError,
     {{0xFFFF, 0xAB}}},
    {"run across 0xFFFF", "S105FFFF010200\n", loadRangeError, {{0xFFFF, 1}}},
    {"bad digit beats range",
     "S105FFFF01ZZ00\n",
     loadSyntaxError,
     {{0xFFFF, 1}}},
    {"bad digit out of range", "S205010000ZZ00\n", loadSyntaxError, {}},
    {"bad first digit out of range", "S205010000XB00\n", loadSyntaxError, {}},
    {"short line beats range", "S105FFFF01\n", loadSyntaxError, {{0xFFFF, 1}}},

    // Pieces: a read takes at most 999 bytes, the line feed included.
    {"998 bytes and line feed is one line",
     padded("S1040000AB00", 998, ' ') + "\nS9\n",
     loadOk,
     {{0, 0xAB}}},
    {"999 bytes leave the line feed as a blank line",
     padded("S1040000AB00", 999, ' ') + "\nS9\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"999-byte end record stops first",
     padded("S9", 999, ' ') + "\n\n",
     loadOk,
     {}},
    {"998 characters and LF, blanks in front",
     paddedRecord(998),
     loadOk,
     {{0, 0xAB}}},
    {"999 characters, blanks in front: LF alone follows",
     paddedRecord(999),
     loadSyntaxError,
     {{0, 0xAB}}},
    {"1000 characters, blanks in front: the rest is no record",
     paddedRecord(1000),
     loadSyntaxError,
     {{0, 0xAB}}},
    {"999-character end record, blanks in front",
     std::string(997, ' ') + "S9\n",
     loadOk,
     {}},
    {"long S0 line: its rest is no record",
     "S0" + std::string(1200, '0') + "\n",
     loadSyntaxError,
     {}},
    // Leading white space up to the piece edge: the piece ends inside the
    // address (992) or inside the first data byte (990).
    {"992 blanks then a record",
     std::string(992, ' ') + "S1040000AB00\n",
     loadSyntaxError,
     {}},
    {"990 blanks then a record",
     std::string(990, ' ') + "S1060000010203\n",
     loadSyntaxError,
     {}},
    {"long line remainder is an error",
     padded("S1040000AB00", 1500, 'x') + "\n",
     loadSyntaxError,
     {{0, 0xAB}}},
    {"long line remainder read as a record",
     padded("S1040000AB00", 999, ' ') + "S1040001CD00\nS9\n",
     loadOk,
     {{0, 0xAB}, {1, 0xCD}}},
    {"record cut by the piece end",
     padded("", 989, ' ') + "S1060000010203\n",
     loadSyntaxError,
     {{0, 1}}},
    {"three pieces",
     padded("S1040000AB00", 999, ' ') + padded("S1040001CD00", 999, ' ') +
         "S1040002EF00\n",
     loadOk,
     {{0, 0xAB}, {1, 0xCD}, {2, 0xEF}}},
};

} // namespace

std::span<const Case> loaderCases() { return cases; }

namespace {

TEST(LoadObjectFile, CasesTable) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto check = [&c](const char *how, const Loaded &loaded) {
      EXPECT_EQ(loaded.outcome, c.outcome) << how;
      EXPECT_TRUE(imageHolds(*loaded.rom, c.cells)) << how;
    };
    check("reference loader", loadFromFile(c.input, referenceLoad));
    check("file", loadFromFile(c.input));
#if !defined(_WIN32)
    check("memory stream", loadFromMemory(c.input));
    check("pipe", loadFromPipe(c.input, 1));
#endif
  }
}

// Pieces that straddle the reader's internal blocks must come out the same
// as anywhere else: many records, each far from a round size.
TEST(LoadObjectFile, LargeInputAcrossBlocks) {
  std::string text;
  Cells cells;
  std::uint32_t address = 0;
  for (int line = 0; line < 20000; ++line) {
    char record[64];
    const unsigned value = (line * 37u) & 0xFF;
    std::snprintf(record, sizeof record, "%*sS104%04X%02X00\n", line % 7, "",
                  address, value);
    text += record;
    cells[address] = value;
    address = (address + 13) & 0xFFFF;
  }
  text += padded("S1040000AB00", 999, ' ') + "S9\n";
  cells[0] = 0xAB;
  const Loaded loaded = loadFromFile(text);
  EXPECT_EQ(loaded.outcome, loadOk);
  EXPECT_TRUE(imageHolds(*loaded.rom, cells));
}

// A file of a few read blocks with odd pieces (an error, 999-byte pieces, a
// long line) starting 1 to 999 bytes before the end of the tool's first,
// second or first full-block read of it (fileReadEnd: the reader's block, piece
// and page sizes): it must come out as through a pipe (writes of random sizes)
// and as the reference loader has it, also when the load starts part way into
// the file, which moves those ends.
TEST(LoadObjectFile, LargeFileLoadsAsThroughAPipe) {
  const struct {
    const char *name;
    std::string atSeam;     // lines that start `before` bytes before the seam
    std::size_t startAfter; // bytes of junk before the load's position
    int outcome;
  } rows[] = {
      {"records across the seam", "", 0, loadOk},
      {"bad digit across the seam", "S113000000010203040506070809G\n", 0,
       loadSyntaxError},
      {"999-byte piece across the seam",
       padded("S1040000AB", 998, ' ') + "\nS1040001CD00\n", 0, loadOk},
      {"999-byte end record across the seam",
       padded("S9030000FC", 998, ' ') + "\n", 0, loadOk},
      {"long line across the seam", std::string(1500, ' ') + "S9\n", 0,
       loadSyntaxError},
      {"load from part way in", "S1050000ABCD00\n", 12345, loadOk},
  };
  // The read (0 or 1) whose end is the seam, and how far before it.
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (const std::size_t read :
       {std::size_t{0}, std::size_t{1}, loaderFirstReads}) {
    for (const std::size_t before : {1, 2, 7, 500, 998, 999}) {
      places.emplace_back(read, before);
    }
  }
  std::mt19937 random(5);
  for (const auto &row : rows) {
    for (const auto &[read, before] : places) {
      SCOPED_TRACE(::testing::Message()
                   << row.name << ", read " << read << ", " << before);
      const std::size_t seam = fileReadEnd(row.startAfter, read);
      std::string text;
      appendRecords(text, seam - 2500, random);
      // Three S0 lines up to `before` bytes before the seam.
      const std::size_t fill = seam - before - text.size();
      for (const std::size_t line :
           {fill / 3, fill / 3, fill - 2 * (fill / 3)}) {
        text += "S0" + std::string(line - 3, 'x') + "\n";
      }
      text += row.atSeam;
      appendRecords(text, seam + 3000, random);
      text += "S9030000FC\n";

      const Loaded reference = loadFromFile(text, referenceLoad);
      EXPECT_EQ(reference.outcome, row.outcome);
#if !defined(_WIN32)
      EXPECT_TRUE(sameLoad(reference, loadFromPipe(text, 3))) << "pipe";
#endif
      if (row.startAfter == 0) {
        EXPECT_TRUE(sameLoad(reference, loadFromFile(text))) << "file";
      }
#if !defined(_WIN32)
      else {
        Loaded partWay;
        std::FILE *file = scratchFile();
        ASSERT_NE(file, nullptr);
        const std::string junk(row.startAfter, '#');
        std::fwrite(junk.data(), 1, junk.size(), file);
        std::fwrite(text.data(), 1, text.size(), file);
        // The loader reads the descriptor from its position: put it there
        // (fseek() would leave it at the end of stdio's read-ahead).
        std::fflush(file);
        ASSERT_EQ(
            lseek(fileno(file), static_cast<off_t>(junk.size()), SEEK_SET),
            static_cast<off_t>(junk.size()));
        partWay.outcome = loadObjectFile(file, *partWay.rom);
        std::fclose(file);
        EXPECT_TRUE(sameLoad(reference, partWay)) << "from part way";
      }
#endif
    }
  }
}

// A bad digit deep in a long run, at every offset: the bytes before it are
// stored, however the run is decoded.
TEST(LoadObjectFile, BadDigitInLongRunKeepsBytesBeforeIt) {
  constexpr std::size_t runLength = 80;
  for (std::size_t bad = 0; bad < runLength; ++bad) {
    SCOPED_TRACE(bad);
    char header[16];
    std::snprintf(header, sizeof header, "S1%02zX0100", runLength + 3);
    std::string line = header;
    Cells cells;
    for (std::size_t i = 0; i < runLength; ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02zX", (i * 7 + 1) & 0xFF);
      line += i == bad ? "0G" : digits;
      if (i < bad) {
        cells[0x100 + i] = (i * 7 + 1) & 0xFF;
      }
    }
    const Loaded loaded = loadFromFile(line + "00\n");
    EXPECT_EQ(loaded.outcome, loadSyntaxError);
    EXPECT_TRUE(imageHolds(*loaded.rom, cells));
  }
}

TEST(LoadObjectFile, ReadErrorIsNotEndOfFile) {
  std::FILE *folder = std::fopen("/", "r");
#if defined(_WIN32)
  if (folder == nullptr) {
    GTEST_SKIP() << "a folder cannot be opened as a stream here";
  }
#endif
  ASSERT_NE(folder, nullptr);
  RomImage rom{};
  EXPECT_EQ(loadObjectFile(folder, rom), loadReadError);
  std::fclose(folder);
}

TEST(SkipSpace, StopsAtFirstNonSpace) {
  const struct {
    std::string_view text;
    std::size_t position;
  } rows[] = {
      {"", 0},
      {"S1", 0},
      {"  \tS1", 3},
      {" \t\n\v\f\r", 6}, // only white space: the terminator
      {" \t\n\v\f\rx", 6},
      {"\xa0S", 0}, // bytes >= 0x80 are no white space
      {"\x85 ", 0},
      {std::string_view("\0 ", 2), 0},
      // Only the view counts, whatever follows it in memory.
      {std::string_view("  \t\r\n  S1", 1), 1},
      {std::string_view("  \t\r\n  S1", 3), 3},
      {std::string_view("  \t\r\n  S1", 7), 7},
      {std::string_view("  \t\r\n  S1", 8), 7},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(skipSpace(row.text), row.position) << '"' << row.text << '"';
  }
}

TEST(IsHexString, AcceptsOnlyHexDigits) {
  const struct {
    std::string_view text;
    bool hex;
  } rows[] = {
      {"", false},    {"0123456789", true}, {"abcdefABCDEF", true},
      {"0g", false},  {"G", false},         {"12 ", false},
      {" 12", false}, {"\xff", false},      {"\xb2", false},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(isHexString(row.text), row.hex) << '"' << row.text << '"';
  }
}

} // namespace
} // namespace kestro::test
