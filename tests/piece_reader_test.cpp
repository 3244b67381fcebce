// The block reader against its contract (srec/piece_reader.hpp), driven
// directly: the limits of its blocks, where each read lands and the room it
// offers for any alignment, what it hands on and how it ends.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/scratch.hpp"
#include "srec/piece_reader.hpp"
#include "srec/piece_rule.hpp"

namespace kestro::test {
namespace {

// The blocks' limits at their edges, taken from the constants they follow.
TEST(PieceReader, BlocksWithinTheirLimitsOnly) {
  constexpr std::size_t page = loaderReadAlignment;
  // The largest block the buffer holds with the tool's alignment.
  constexpr std::size_t largest = scratchBytes - page - loaderMaxPiece;
  const struct {
    const char *name;
    ReadBlocks blocks;
    bool fits;
  } rows[] = {
      {"the tool's", toolReadBlocks, true},
      {"no first reads", {64, 32, 0, 16}, true},
      {"first block 0", {64, 0, 2, 16}, false},
      {"first block 1", {64, 1, 2, 16}, true},
      {"first block the block", {64, 64, 2, 16}, true},
      {"first block past the block", {64, 65, 2, 16}, false},
      {"alignment 0", {64, 32, 2, 0}, false},
      {"alignment 1", {64, 32, 2, 1}, true},
      {"an alignment no power of two", {64, 32, 2, 1000}, true},
      {"the buffer filling the scratch buffer", {largest, 1, 2, page}, true},
      {"a byte past the scratch buffer", {largest + 1, 1, 2, page}, false},
      {"an alignment past the scratch buffer", {1, 1, 2, SIZE_MAX}, false},
      {"a block past the scratch buffer", {SIZE_MAX, 1, 2, 1}, false},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(readBlocksFit(row.blocks), row.fits) << row.name;
  }
}

long readNothing(void *, char *, std::size_t) { return 0; }

TEST(PieceReaderDeathTest, RefusesBlocksOutsideTheirLimits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(startReading({readNothing, nullptr, 0}, {64, 65, 2, 16}), "");
  EXPECT_DEATH(startReading({readNothing, nullptr, 0}, {64, 32, 2, 0}), "");
}

// A source of `input`, each read giving at most the next size of `sizes`,
// that checks where each read lands and the room it offers.
struct CheckedSource {
  std::string input;
  std::vector<std::size_t> sizes;
  ReadBlocks blocks;
  std::uint64_t startOffset;
  const char *buffer = nullptr;
  std::size_t given = 0;
  std::size_t reads = 0;
};

long readChecked(void *context, char *into, std::size_t room) {
  auto &source = *static_cast<CheckedSource *>(context);
  const ReadBlocks &blocks = source.blocks;
  const std::size_t block =
      source.reads < blocks.firstReads ? blocks.firstBlock : blocks.block;
  const auto at = static_cast<std::size_t>(into - source.buffer);
  if (!::testing::Test::HasFailure()) { // the first fault only
    EXPECT_EQ(at % blocks.alignment,
              (source.startOffset + source.given) % blocks.alignment)
        << "read " << source.reads << " lands off its place";
    EXPECT_GE(room, block + 2) << "read " << source.reads;
    EXPECT_LE(room, blocks.alignment + loaderMaxPiece + block)
        << "read " << source.reads;
    EXPECT_EQ(at + room, blocks.alignment + loaderMaxPiece + block)
        << "read " << source.reads << " is not offered the rest of the part "
        << "in use";
  }
  const std::size_t plan = source.sizes[source.reads % source.sizes.size()];
  ++source.reads;
  std::size_t got = source.input.size() - source.given;
  got = got < room ? got : room;
  got = got < plan ? got : plan;
  source.input.copy(into, got, source.given);
  source.given += got;
  return static_cast<long>(got);
}

// Lines of many lengths, a few longer than a piece, the last without its
// line feed.
std::string linesOfManyLengths(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> length(0, 80);
  std::string text;
  while (text.size() < bytes) {
    const std::size_t n = random() % 16 == 0
                              ? loaderMaxPiece - 2 + length(random)
                              : length(random);
    text += std::string(n, static_cast<char>('a' + text.size() % 26));
    text += '\n';
  }
  text.pop_back();
  return text;
}

// Drives a reader over the source as a loop would, handling exactly the
// pieces up to `starts` each time, and checks every promise of what it
// hands on; returns the bytes of the pieces handled, in order.
std::string readAll(CheckedSource &source) {
  PieceReader reader =
      startReading({readChecked, &source, source.startOffset}, source.blocks);
  source.buffer = reader.buffer;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reader.buffer) %
                loaderReadAlignment,
            0U);
  std::string handled;
  for (;;) {
    HeldPieces pieces{};
    if (!nextPieces(reader, pieces)) {
      ADD_FAILURE() << "no read error was given";
      return handled;
    }
    EXPECT_EQ(pieces.whole, piecesWithWholeWindows(pieces.held));
    EXPECT_LE(pieces.whole, pieces.starts);
    EXPECT_LE(pieces.starts, pieces.held);
    if (pieces.held == 0) {
      EXPECT_EQ(pieces.starts, 0U);
      break;
    }
    EXPECT_GE(pieces.starts, 1U);
    const bool ended = reader.atEof;
    std::size_t offset = 0;
    while (offset < pieces.starts) {
      const std::size_t left = pieces.held - offset;
      const std::size_t lineFeed =
          firstLineFeed(pieces.text + offset, 0, pieceWindow(left));
      const std::size_t length = pieceLength(lineFeed, left, ended);
      if (length == 0) {
        ADD_FAILURE() << "a piece before starts is not decided";
        return handled;
      }
      offset += length;
    }
    handled.append(pieces.text, offset);
    piecesDone(reader, offset);
  }
  // Ended: again, without a read.
  const std::size_t reads = source.reads;
  HeldPieces again{};
  EXPECT_TRUE(nextPieces(reader, again));
  EXPECT_EQ(again.held, 0U);
  EXPECT_EQ(again.starts, 0U);
  EXPECT_EQ(source.reads, reads);
  return handled;
}

// Every read lands at a buffer offset equal to its input offset modulo the
// alignment, powers of two or not, and is offered the room the contract
// gives; the pieces handed on are the input, each decided.
TEST(PieceReader, ReadsLandInPlaceForAnyAlignment) {
  const ReadBlocks shapes[] = {
      {40, 24, 3, 16},       {2048, 1024, 2, 1024}, {500, 100, 0, 3},
      {3000, 1000, 2, 1000}, {1, 1, 1, 7},          toolReadBlocks,
  };
  const std::vector<std::vector<std::size_t>> plans = {
      {SIZE_MAX}, {1}, {7, 1000, 1}, {997, 998, 999, 1000}};
  unsigned seed = 0;
  for (const ReadBlocks &blocks : shapes) {
    for (const std::uint64_t startOffset :
         {std::uint64_t{0}, std::uint64_t{1},
          std::uint64_t{blocks.alignment - 1},
          std::uint64_t{5} * blocks.alignment + 2}) {
      for (const auto &plan : plans) {
        SCOPED_TRACE(::testing::Message()
                     << "blocks " << blocks.block << "/" << blocks.firstBlock
                     << "/" << blocks.firstReads << "/" << blocks.alignment
                     << ", start offset " << startOffset << ", plan of "
                     << plan.size() << " sizes from " << plan[0]);
        CheckedSource source{linesOfManyLengths(12000, ++seed), plan, blocks,
                             startOffset};
        const std::string handled = readAll(source);
        ASSERT_EQ(handled.size(), source.input.size());
        ASSERT_TRUE(handled == source.input);
      }
    }
  }
}

} // namespace
} // namespace kestro::test
