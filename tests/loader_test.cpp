// The S-record loader on inputs beyond the table's rows (loader_cases.cpp):
// a large input, odd pieces at the ends of a file's reads, and its two
// string functions.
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
