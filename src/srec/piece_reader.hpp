// The block reader: brings the input into one buffer in large blocks and
// hands the parse loop runs of pieces (piece_rule.hpp) that lie whole in it.
// This header is its contract.
//
// What it hands on (HeldPieces): `text[0..held)`, the next unhandled bytes
// of the input, and two bounds, whole <= starts <= held. Every piece that
// starts before `starts`, counted from text[0] on, is decided by the bytes
// held, so it is whole there, at most loaderMaxPiece bytes, its line feed
// included. Those are the pieces that start before `whole`, whose windows
// lie whole among the bytes held (piecesWithWholeWindows(held)), every
// piece once the input has ended, and else the first piece, whose line
// feed the top-up found. While bytes are held, starts >= 1. After the loop
// handled the pieces up to some offset (at least `starts`), piecesDone()
// drops them.
//
// How it ends: once the input has ended and every piece is handled, it
// hands on held == starts == whole == 0, and again at every later call,
// with no read. A read that returns 0 is the end of the input; one that
// returns -1 ends the load with a read error (nextPieces() false), even
// after bytes it gave before; the reader is not used after that. The source
// retries a read interrupted by a signal (EINTR) itself.
//
// Where its reads land: the buffer holds an alignment, a piece and a block.
// Before a read, the bytes not yet handled (less than a piece) move to the
// buffer's start, just so far in (less than an alignment) that the read,
// appended right after them, puts its first byte at a buffer offset equal
// to the byte's input offset modulo the alignment. The buffer starts on a
// page, so with the tool's alignment, a page, each read lands at its own
// offset within a page, which lets the kernel copy at full speed.
//
// The room a read offers: the rest of the buffer's part in use, which is an
// alignment, a piece and a `firstBlock` for the first `firstReads` reads
// (so a small input maps in only part of the buffer), and an alignment, a
// piece and a `block` from then on. After the bytes carried over and the
// placement, a read of blocks of `b` bytes is offered b + 2 bytes at least
// and alignment + loaderMaxPiece + b at most; a source may fill any part of
// it.
//
// When it reads: only when fewer than a piece's bytes are left, and then
// only until the next piece is decided (a line feed among its bytes, a full
// piece, or the end of the input). A pipe whose writer stays open after
// the end record therefore never stalls the load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/scratch.hpp"
#include "srec/piece_rule.hpp"

namespace kestro {

// Where the reader takes its bytes from. `read` puts up to `room` bytes at
// `into` and returns how many, 0 at the end of the input or -1 on a read
// error. `startOffset` is the input offset of the first byte it gives.
struct ByteSource {
  long (*read)(void *context, char *into, std::size_t room);
  void *context;
  std::uint64_t startOffset;
};

// The reader's block sizes, within the limits readBlocksFit() checks.
struct ReadBlocks {
  std::size_t block;      // the room a read offers after the first ones
  std::size_t firstBlock; // the room each of the first reads offers
  std::size_t firstReads; // how many reads offer the smaller room; may be 0
  std::size_t alignment;  // reads land at their input offset modulo this
};

// The limits of the blocks: 1 <= firstBlock <= block, alignment >= 1, and
// alignment + loaderMaxPiece + block, the buffer, fits the scratch buffer.
// startReading() refuses blocks outside them.
constexpr bool readBlocksFit(const ReadBlocks &blocks) {
  constexpr std::size_t room = scratchBytes - loaderMaxPiece;
  return blocks.firstBlock >= 1 && blocks.firstBlock <= blocks.block &&
         blocks.alignment >= 1 && blocks.alignment <= room &&
         blocks.block <= room - blocks.alignment;
}

// The tool's blocks. Large reads keep the system-call count per input
// megabyte small, and a block still stays in the cache between the
// kernel's copy and the parse; the first reads bring smaller blocks, so
// that the input of a whole image in any common record shape maps in a
// part of the buffer's pages only.
inline constexpr std::size_t loaderReadBlock = std::size_t{128} * 1024;
inline constexpr std::size_t loaderFirstReadBlock = std::size_t{32} * 1024;
inline constexpr std::size_t loaderFirstReads = 8;
inline constexpr std::size_t loaderReadAlignment = 4096;
inline constexpr ReadBlocks toolReadBlocks = {
    loaderReadBlock, loaderFirstReadBlock, loaderFirstReads,
    loaderReadAlignment};
static_assert(readBlocksFit(toolReadBlocks));

struct PieceReader {
  ByteSource source;
  ReadBlocks blocks;
  char *buffer;
  std::size_t inUse; // the buffer's part reads may fill: grows once
  std::size_t reads;
  std::size_t begin; // buffer[begin..end): the bytes not yet handled
  std::size_t end;
  bool atEof;
  std::size_t nextOffsetModAlignment; // the next read's input offset
};

// The pieces the reader hands on (see the top of this file).
struct HeldPieces {
  const char *text;
  std::size_t whole; // piecesWithWholeWindows(held)
  std::size_t starts;
  std::size_t held;
};

// A reader of `source` in the scratch buffer: what the buffer held before
// is gone. Not reentrant. Blocks outside readBlocksFit() end the process
// (std::abort()): only tests and the fuzzer give blocks other than the
// tool's, which the build checks.
PieceReader startReading(const ByteSource &source, const ReadBlocks &blocks);

// Reads as needed and sets `pieces`; false on a read error.
bool nextPieces(PieceReader &reader, HeldPieces &pieces);

// The first `done` bytes of the last pieces handed on are handled.
inline void piecesDone(PieceReader &reader, std::size_t done) {
  reader.begin += done;
}

} // namespace kestro
