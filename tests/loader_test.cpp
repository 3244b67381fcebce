// The S-record loader on inputs beyond the table's rows (loader_cases.cpp):
// a large input, and the grammar on pieces that end where memory does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "generator.hpp"
#include "hex/hex.hpp"
#include "srec/record.hpp"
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
  EXPECT_EQ(loaded.outcome, LoadOutcome::ok);
  EXPECT_TRUE(imageHolds(*loaded.rom, cells));
}

// The grammar on one piece, the piece's bytes placed right before a page
// that cannot be read, so that a read past the piece's length ends the test:
// the white space before the record and the digits of its count and address
// fields, checked within the piece alone.
TEST(ParsePiece, WhiteSpaceAndFieldDigitsWithinThePiece) {
  const struct {
    std::string_view text;
    PieceOutcome outcome;
    Cells cells;
  } rows[] = {
      {"", PieceOutcome::syntaxError, {}},
      {" \t\n\v\f\rS1040000AB00", PieceOutcome::next, {{0, 0xAB}}},
      // Only white space up to the piece's end.
      {" \t\n\v\f\r", PieceOutcome::syntaxError, {}},
      {"  \t\r\n  ", PieceOutcome::syntaxError, {}},
      {" \t\n\v\f\rx", PieceOutcome::syntaxError, {}},
      // Bytes of 0x80 and above and NUL are no white space.
      {"\xa0S1040000AB00", PieceOutcome::syntaxError, {}},
      {"\x85 S1040000AB00", PieceOutcome::syntaxError, {}},
      {std::string_view("\0 S1040000AB00", 14), PieceOutcome::syntaxError, {}},
      // Count and address: every hexadecimal digit, either case.
      {"S1040123AB00", PieceOutcome::next, {{0x0123, 0xAB}}},
      {"S1044567AB00", PieceOutcome::next, {{0x4567, 0xAB}}},
      {"S10489abAB00", PieceOutcome::next, {{0x89AB, 0xAB}}},
      {"S104CDefAB00", PieceOutcome::next, {{0xCDEF, 0xAB}}},
      {"S1", PieceOutcome::syntaxError, {}},
      {"S10", PieceOutcome::syntaxError, {}},
      {"S104", PieceOutcome::syntaxError, {}},
      {"S1040", PieceOutcome::syntaxError, {}},
      {"S10g0000AB00", PieceOutcome::syntaxError, {}},
      {"S1G40000AB00", PieceOutcome::syntaxError, {}},
      {"S1 40000AB00", PieceOutcome::syntaxError, {}},
      {"S104000 AB00", PieceOutcome::syntaxError, {}},
      {"S104\xff"
       "000AB00",
       PieceOutcome::syntaxError,
       {}},
      {"S1040\xb2"
       "00AB00",
       PieceOutcome::syntaxError,
       {}},
  };
#if defined(_WIN32)
  GTEST_SKIP() << "needs mmap() for the unreadable page";
#else
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void *pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANON, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  char *const guard = static_cast<char *>(pages) + page;
  ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
  for (const auto &row : rows) {
    char *const piece = guard - row.text.size();
    std::memcpy(piece, row.text.data(), row.text.size());
    RomImage rom{};
    EXPECT_EQ(parsePiece(piece, row.text.size(), rom, decodePairs), row.outcome)
        << '"' << row.text << '"';
    EXPECT_TRUE(imageHolds(rom, row.cells)) << '"' << row.text << '"';
  }
  munmap(pages, 2 * page);
#endif
}

} // namespace
} // namespace kestro::test
