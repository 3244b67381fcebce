// The block reader: brings the input into one buffer in large blocks and
// hands the parse loop runs of pieces (piece_rule.hpp) that lie whole in it.
//
// What it hands on: `text[0..held)`, the next unhandled bytes of the input,
// and a bound `starts` (1 <= starts <= held): every piece that starts before
// `starts`, counted from text[0] on, is decided by the bytes in the buffer,
// so it is whole there, at most loaderMaxPiece bytes, its line feed
// included. Those are the pieces that start a full piece or more before
// `held`, every piece once the input has ended, and else the first piece,
// whose line feed the top-up found. After the loop handled the pieces up to
// some offset (at least `starts`), piecesDone() drops them.
//
// Where its blocks land: the buffer holds an alignment page, a piece and a
// block. Before a read, the bytes not yet handled (less than a piece) move
// to the buffer's first page, to where their input offset modulo the
// alignment puts them, and the read appends right after them: each read's
// first byte lands at its own input offset modulo the alignment, which lets
// the kernel copy at full speed. The first `firstReads` reads offer a
// `firstBlock` of room, the later ones a `block`: a small input maps in
// only part of the buffer.
//
// When it reads: only when fewer than a piece's bytes are left, and then
// only until the next piece is decided (a line feed among its bytes, a full
// piece, or the end of the input). A pipe whose writer stays open after
// the end record therefore never stalls the load.
//
// How it ends: a read that returns 0 is the end of the input; one that
// returns -1 ends the load with a read error, even after bytes it gave
// before. The source retries a read interrupted by a signal (EINTR) itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestro {

// Where the reader takes its bytes from. `read` puts up to `room` bytes at
// `into` and returns how many, 0 at the end of the input or -1 on a read
// error. `startOffset` is the input offset of the first byte it gives.
struct ByteSource {
  long (*read)(void *context, char *into, std::size_t room);
  void *context;
  std::uint64_t startOffset;
};

// The reader's block sizes. Each is at least 1, firstBlock <= block, and
// alignment + loaderMaxPiece + block fits the scratch buffer.
struct ReadBlocks {
  std::size_t block;      // the room a read offers after the first ones
  std::size_t firstBlock; // the room each of the first reads offers
  std::size_t firstReads; // how many reads offer the smaller room
  std::size_t alignment;  // reads land at their input offset modulo this
};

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

struct PieceReader {
  ByteSource source;
  ReadBlocks blocks;
  char *buffer;
  std::size_t window; // the buffer's bytes in use: grows after the first reads
  std::size_t reads;
  std::size_t begin; // buffer[begin..end): the bytes not yet handled
  std::size_t end;
  bool atEof;
  std::size_t streamOffset; // of the next read, modulo the alignment
};

// The pieces the reader hands on (see the top of this file).
struct HeldPieces {
  const char *text;
  std::size_t whole; // piecesWithWholeWindows(held): whole <= starts
  std::size_t starts;
  std::size_t held; // 0: the input has ended, every piece handled
};

// A reader of `source` in the scratch buffer: what the buffer held before
// is gone. Not reentrant.
PieceReader startReading(const ByteSource &source, const ReadBlocks &blocks);

// Reads as needed and sets `pieces`; false on a read error.
bool nextPieces(PieceReader &reader, HeldPieces &pieces);

// The first `done` bytes of the last pieces handed on are handled.
inline void piecesDone(PieceReader &reader, std::size_t done) {
  reader.begin += done;
}

} // namespace kestro
