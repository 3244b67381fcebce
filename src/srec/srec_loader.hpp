// Motorola S-record loader: fills the ROM image from an object file.
#pragma once

#include <cstdio>

#include "image/rom_image.hpp"
#include "srec/piece_reader.hpp"
#include "srec/piece_rule.hpp"
#include "srec/record.hpp"

namespace kestro {

// What a load came to; the driver says what each one means.
enum class LoadOutcome : unsigned char {
  ok,
  syntaxError,
  rangeError,
  // The stream failed before its end; never mistaken for the end of file.
  readError,
};

// Handles, in order, the pieces the reader hands on (`pieces`, see
// piece_reader.hpp): those that start before `pieces.starts`, each decided
// by the piece rule (piece_rule.hpp), those before `pieces.whole` with
// their whole windows held (whole <= starts). A piece the loop does not
// take itself goes to the exact path (parsePiece(), cutAndParsePiece()) with
// `decode`. Sets `done` to the offset past the last piece handled, or, on a
// syntax or range error, to the start of the piece that failed.
using PieceLoop = PieceOutcome (*)(const HeldPieces &pieces, RomImage &rom,
                                   DecodeFunction decode, std::size_t &done);

// The loader's code for one instruction set: its parse loop, with its
// decoding inlined, and the same decoding for the exact path.
struct LoaderCode {
  PieceLoop loop;
  DecodeFunction decode;
};

// Loads from `source` as loadObjectFile loads from a stream: the pieces the
// reader with `blocks` hands on, through `code`.
LoadOutcome loadFromSource(const ByteSource &source, RomImage &rom,
                           const LoaderCode &code,
                           const ReadBlocks &blocks = toolReadBlocks);

// Reads `in` from its current position up to the first end record (S7, S8,
// S9), the end of the file or the first error, storing data bytes of S1, S2
// and S3 records into `rom`, through `code`. Prints nothing and does not
// close `in`. Not reentrant: its buffers are static.
LoadOutcome loadObjectFile(std::FILE *in, RomImage &rom,
                           const LoaderCode &code);

} // namespace kestro
