// Feeding text to a loader through the kinds of stream the tool meets: a
// file (a descriptor), a memory stream (no descriptor) and a pipe written in
// chunks. Shared by the loader tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "image/rom_image.hpp"
#include "srec/srec_loader.hpp"

namespace kestro {

// An outcome by name in a failed check's message.
inline void PrintTo(LoadOutcome outcome, std::ostream *out) {
  switch (outcome) {
  case LoadOutcome::ok:
    *out << "ok";
    return;
  case LoadOutcome::syntaxError:
    *out << "syntaxError";
    return;
  case LoadOutcome::rangeError:
    *out << "rangeError";
    return;
  case LoadOutcome::readError:
    *out << "readError";
    return;
  }
  *out << "no load (" << static_cast<int>(outcome) << ")";
}

} // namespace kestro

namespace kestro::test {

using Loader = LoadOutcome (*)(std::FILE *, RomImage &);

// The tool's loader: loadObjectFile and loadFromSource with the
// instruction set the tool runs and the tool's blocks.
LoadOutcome loadObjectFile(std::FILE *in, RomImage &rom);
LoadOutcome loadFromSource(const ByteSource &source, RomImage &rom);

// A Loaded's outcome before any load ran: no outcome a loader gives.
inline constexpr auto notLoaded = static_cast<LoadOutcome>(0xFF);

struct Loaded {
  LoadOutcome outcome = notLoaded;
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
    // A page larger than a piece and blocks of whole pages, as the tool's.
    {"small", {2048, 1024, 2, 1024}},
    // Reads shorter than a piece, a page of 16 bytes.
    {"tiny", {40, 24, 3, 16}},
};

// True when each read of a file with `blocks` brings more than a piece: the
// tests that place a long line across the end of one read need that.
constexpr bool readsHoldAPiece(const ReadBlocks &blocks) {
  return blocks.firstBlock > loaderMaxPiece;
}

// One read the reader asked of its source: where the room began, how much
// room it offered, and how many bytes it got.
struct ReadRecord {
  std::uintptr_t into;
  std::size_t room;
  std::size_t got;
};

// Whether `reads`, from a load that started at input offset `startOffset`,
// keep the reader's layout with `blocks`: each read lands at its input
// offset modulo the alignment, and the first `firstReads` reads offer at
// most the first window (a page, a piece and a first-read block), the
// later ones at least a block.
::testing::AssertionResult
readsKeepTheLayout(const std::vector<ReadRecord> &reads,
                   std::uint64_t startOffset, const ReadBlocks &blocks);

// Where the reader's `k`-th read (from 0) of a regular file ends, in bytes
// from the load's start, when each read fills the room offered: asked of
// the reader, which reads a file of short records from `startOffset`.
std::size_t fileReadEnd(std::uint64_t startOffset, std::size_t k,
                        const ReadBlocks &blocks = toolReadBlocks);

// A temporary file that holds `bytes` after `startOffset` bytes of other
// text; null (and a test failure) when it cannot be made.
std::FILE *fileHolding(std::string_view bytes, std::uint64_t startOffset);

// Loads the bytes `file` holds from `startOffset` on through
// loadFromSource with `blocks`, each read() of its descriptor asking for at
// most the plan's next size; `reads`, when given, records each read that
// brought bytes.
Loaded loadByPlan(std::FILE *file, std::uint64_t startOffset,
                  const ChunkPlan &plan,
                  std::vector<ReadRecord> *reads = nullptr,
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
