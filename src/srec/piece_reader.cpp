#include "srec/piece_reader.hpp"

#include <cstdlib>
#include <cstring>

namespace kestro {
namespace {

constexpr std::size_t bufferBytes(const ReadBlocks &blocks) {
  return blocks.alignment + loaderMaxPiece + blocks.block;
}

} // namespace

PieceReader startReading(const ByteSource &source, const ReadBlocks &blocks) {
  if (!readBlocksFit(blocks)) {
    std::abort();
  }
  const std::size_t firstInUse =
      blocks.alignment + loaderMaxPiece + blocks.firstBlock;
  // Page-aligned; only the first reads' part mapped in yet.
  auto &buffer = scratchAs<std::array<char, scratchBytes>>(firstInUse);
  return {source,
          blocks,
          buffer.data(),
          firstInUse,
          0,
          0,
          0,
          false,
          static_cast<std::size_t>(source.startOffset % blocks.alignment)};
}

bool nextPieces(PieceReader &reader, HeldPieces &pieces) {
  char *const buffer = reader.buffer;
  const std::size_t alignment = reader.blocks.alignment;
  std::size_t held = reader.end - reader.begin;
  // The first line feed among the first piece's bytes held so far.
  std::size_t lineFeed =
      firstLineFeed(buffer + reader.begin, 0, pieceWindow(held));
  while (!reader.atEof && pieceLength(lineFeed, held, false) == 0) {
    // The bytes held end where the read's first byte belongs: at a buffer
    // offset equal to its input offset modulo the alignment, less than an
    // alignment past `held`. Bytes that follow the read before them are
    // there already.
    const std::size_t to =
        held + (reader.nextOffsetModAlignment + alignment - held % alignment) %
                   alignment;
    if (to != reader.end) {
      std::memmove(buffer + (to - held), buffer + reader.begin, held);
      reader.begin = to - held;
      reader.end = to;
    }
    if (reader.reads++ == reader.blocks.firstReads) {
      const std::size_t all = bufferBytes(reader.blocks);
      prefault(buffer + reader.inUse, all - reader.inUse);
      reader.inUse = all;
    }
    // Less than a piece held, less than an alignment before it: the part
    // in use has a block's room and more.
    const long got = reader.source.read(
        reader.source.context, buffer + reader.end, reader.inUse - reader.end);
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      reader.atEof = true;
    }
    reader.end += static_cast<std::size_t>(got);
    reader.nextOffsetModAlignment =
        (reader.nextOffsetModAlignment + static_cast<std::size_t>(got)) %
        alignment;
    const std::size_t scanned = held;
    held = reader.end - reader.begin;
    lineFeed = firstLineFeed(buffer + reader.begin, scanned, pieceWindow(held));
  }
  // At the end of the input every piece is decided; before it, those with
  // whole windows, or else the first one, by the line feed found above.
  const std::size_t whole = piecesWithWholeWindows(held);
  pieces = {buffer + reader.begin, whole,
            reader.atEof ? held
            : whole > 0  ? whole
                         : 1,
            held};
  return true;
}

} // namespace kestro
