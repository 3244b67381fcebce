// The loader as the composition of its parts: the block reader
// (piece_reader.hpp) hands the pieces it holds whole to the parse loop of
// the instruction set it is given (loop.hpp), which takes the common records
// itself and gives every other piece to the grammar (record.hpp).
#include "srec/srec_loader.hpp"

#include "srec/stream_source.hpp"

namespace kestro {
namespace {

// The one mapping from the grammar's outcomes to the loader's.
LoadOutcome outcomeOf(PieceOutcome result) {
  switch (result) {
  case PieceOutcome::syntaxError:
    return LoadOutcome::syntaxError;
  case PieceOutcome::rangeError:
    return LoadOutcome::rangeError;
  case PieceOutcome::next:
  case PieceOutcome::end:
    break;
  }
  return LoadOutcome::ok;
}

} // namespace

LoadOutcome loadFromSource(const ByteSource &source, RomImage &rom,
                           const LoaderCode &code, const ReadBlocks &blocks) {
  PieceReader reader = startReading(source, blocks);
  for (;;) {
    HeldPieces pieces{};
    if (!nextPieces(reader, pieces)) {
      return LoadOutcome::readError;
    }
    if (pieces.held == 0) {
      return LoadOutcome::ok;
    }
    std::size_t done = 0;
    const PieceOutcome result = code.loop(pieces, rom, done);
    if (result != PieceOutcome::next) {
      return outcomeOf(result);
    }
    piecesDone(reader, done);
  }
}

LoadOutcome loadObjectFile(std::FILE *in, RomImage &rom,
                           const LoaderCode &code) {
  return loadFromSource(streamSource(in), rom, code);
}

} // namespace kestro
