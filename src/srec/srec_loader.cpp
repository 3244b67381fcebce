// The loader as the composition of its parts: the block reader
// (piece_reader.hpp) hands the pieces it holds whole to the parse loop of
// the chosen instruction set (loop_*.cpp), which takes the common records
// itself and gives every other piece to the grammar (record.hpp).
#include "srec/srec_loader.hpp"

#include "srec/stream_source.hpp"

namespace kestro {
namespace {

const InstructionSet *lastSet = nullptr;

// The one mapping from the grammar's outcomes to the loader's.
LoadOutcome outcomeOf(LineResult result) {
  switch (result) {
  case LineResult::syntaxError:
    return loadSyntaxError;
  case LineResult::rangeError:
    return loadRangeError;
  case LineResult::next:
  case LineResult::end:
    break;
  }
  return loadOk;
}

} // namespace

LoadOutcome loadFromSource(const ByteSource &source, RomImage &rom,
                           const InstructionSet &set,
                           const ReadBlocks &blocks) {
  lastSet = &set;
  PieceReader reader = startReading(source, blocks);
  for (;;) {
    HeldPieces pieces{};
    if (!nextPieces(reader, pieces)) {
      return loadReadError;
    }
    if (pieces.held == 0) {
      return loadOk;
    }
    std::size_t done = 0;
    const LineResult result = set.loop(pieces.text, pieces.starts, pieces.held,
                                       rom, set.decode, done);
    if (result != LineResult::next) {
      return outcomeOf(result);
    }
    piecesDone(reader, done);
  }
}

const InstructionSet *lastLoadInstructionSet() { return lastSet; }

LoadOutcome loadObjectFile(std::FILE *in, RomImage &rom) {
  return loadFromSource(streamSource(in), rom);
}

} // namespace kestro
