// Motorola S-record loader: fills the ROM image from an object file.
#pragma once

#include <cstdint>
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
// take itself goes to the exact path (parsePiece(), cutAndParsePiece())
// with the loop's own decoding. Sets `done` to the offset past the last
// piece handled, or, on a syntax or range error, to the start of the piece
// that failed.
using PieceLoop = PieceOutcome (*)(const HeldPieces &pieces, RomImage &rom,
                                   std::size_t &done);

// A common record's header as the loop reads it: the count's 2 digits and
// the address's 2 * addressBytes at `fields` to their values; false when
// one is no digit. May read the 16 bytes at `fields`.
using HeaderFunction = bool (*)(const char *fields, unsigned addressBytes,
                                int &count, std::int64_t &address);

// The loader's code for one instruction set: its parse loop, and the
// decoding and header reader it has inlined, which the tests compare with
// the plain set's.
struct LoaderCode {
  PieceLoop loop;
  DecodeFunction decode;
  HeaderFunction readHeader;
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
