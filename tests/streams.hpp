// Feeding text to a loader through the kinds of stream the tool meets: a
// file (a descriptor), a memory stream (no descriptor) and a pipe written in
// chunks. Shared by the loader tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "image/rom_image.hpp"
#include "srec/srec_loader.hpp"

namespace kestro::test {

using Loader = int (*)(std::FILE *, RomImage &);

// The tool's loader: loadObjectFile and loadFromSource with the
// instruction set the tool runs and the tool's blocks.
int loadObjectFile(std::FILE *in, RomImage &rom);
int loadFromSource(const ByteSource &source, RomImage &rom);

struct Loaded {
  int outcome = -1;
  std::unique_ptr<RomImage> rom = std::make_unique<RomImage>();
};

// Through a temporary file, the way the tool reads its input; the tool's
// loader unless `loader` names another.
Loaded loadFromFile(std::string_view bytes, Loader loader = nullptr);

// Through an fmemopen() stream, which has no descriptor: the tool's loader.
// Windows has no fmemopen(); there it is a file, the only kind of stream the
// loader reads.
Loaded loadFromMemory(std::string bytes);

// A scripted chunk plan: the most that each read delivers, the sizes taken
// in turn and again from the first once used up. None is 0.
struct ChunkPlan {
  std::string name;
  std::vector<std::size_t> sizes;
};

// A plan size that asks for all the room the loader offers, as the tool's
// own reads of a file do.
inline constexpr std::size_t wholeRoom = SIZE_MAX;

// The block sizes the seam tests run the reader with: the tool's, and
// smaller ones that bring the same seams (first reads, growth, carries,
// top-ups) within inputs of a few KiB.
struct NamedBlocks {
  const char *name;
  ReadBlocks blocks;
};
inline constexpr NamedBlocks seamBlocks[] = {
    {"tool", toolReadBlocks},
    // Laid out as the tool's (readEndsModelled): a page larger than a piece
    // and blocks of whole pages.
    {"small", {2048, 1024, 2, 1024}},
    // Reads shorter than a piece, a page of 16 bytes.
    {"tiny", {40, 24, 3, 16}},
};

// True when fileReadEnd() gives the reads' ends for `blocks`: a page of
// more than a carried-over partial piece, and blocks of whole pages.
constexpr bool readEndsModelled(const ReadBlocks &blocks) {
  return blocks.alignment >= loaderMaxPiece &&
         blocks.firstBlock % blocks.alignment == 0 &&
         blocks.block % blocks.alignment == 0;
}

// Where the reader's `k`-th read (from 0) of a regular file ends, in bytes
// from the load's start, when each read fills the room offered and
// readEndsModelled(blocks): the first fills the buffer's window (a page, a
// piece and a first-read block) from the start offset's place in its page;
// a carried-over partial piece then always ends a piece into the buffer, so
// each later read brings a block and a page, the full block from read
// `firstReads` on.
constexpr std::size_t fileReadEnd(std::uint64_t startOffset, std::size_t k,
                                  const ReadBlocks &blocks = toolReadBlocks) {
  std::size_t end = blocks.alignment + loaderMaxPiece + blocks.firstBlock -
                    static_cast<std::size_t>(startOffset % blocks.alignment);
  for (std::size_t read = 1; read <= k; ++read) {
    end += (read < blocks.firstReads ? blocks.firstBlock : blocks.block) +
           blocks.alignment;
  }
  return end;
}

// A temporary file that holds `bytes` after `startOffset` bytes of other
// text; null (and a test failure) when it cannot be made.
std::FILE *fileHolding(std::string_view bytes, std::uint64_t startOffset);

// Loads the bytes `file` holds from `startOffset` on through
// loadFromSource with `blocks`, each read() of its descriptor asking for at
// most the plan's next size; `reads`, when given, receives what each read
// returned.
Loaded loadByPlan(std::FILE *file, std::uint64_t startOffset,
                  const ChunkPlan &plan,
                  std::vector<std::size_t> *reads = nullptr,
                  const ReadBlocks &blocks = toolReadBlocks);

#if !defined(_WIN32)
struct PipeLoaded {
  Loaded loaded;
  // The writer waited 10 s for the load, then closed its end.
  bool writerGaveUp = false;
};

// How a pipe is read.
struct PipeReading {
  // The writer keeps its end open after the last chunk until the load
  // returns.
  bool keepOpen = false;
  // Through loadObjectFile on a stream of the pipe, as the tool reads it;
  // else through loadFromSource with `blocks`, each read() returning at
  // most one chunk: the writer writes a chunk only once the load has read
  // every byte before it.
  bool toolStream = false;
  ReadBlocks blocks = toolReadBlocks;
};

// Loads `bytes` from a pipe whose writer writes the plan's chunks. The
// writer gives up after 10 s, so a load that waits fails instead of
// hanging.
PipeLoaded loadThroughPipe(const std::string &bytes, const ChunkPlan &plan,
                           const PipeReading &reading);

// Through a pipe written in chunks of random size from `seed`, so pieces
// straddle reads: the tool's loader on a stream.
Loaded loadFromPipe(const std::string &bytes, std::uint32_t seed);
#endif

// The same outcome and every cell equal.
::testing::AssertionResult sameLoad(const Loaded &expected,
                                    const Loaded &actual);

// Cell address to value; cells not named hold 0.
using Cells = std::map<std::uint32_t, std::uint32_t>;

// Every cell of `rom` equals `expected`, or 0 where `expected` has none.
::testing::AssertionResult imageHolds(const RomImage &rom,
                                      const Cells &expected);

} // namespace kestro::test
