// The S-record loader on inputs beyond the table's rows (loader_cases.cpp):
// a large input, and its two string functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "generator.hpp"
#include "srec/srec_loader.hpp"
#include "streams.hpp"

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
