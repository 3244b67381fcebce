// The S-record grammar: one piece of the input (piece_rule.hpp) to its
// outcome, storing the data bytes of a data record into the image.
//
// A data record, fields at fixed positions right after the kind digit:
//
//   S1 cc aaaa       dd dd ... dd kk
//   S2 cc aaaaaa     dd dd ... dd kk
//   S3 cc aaaaaaaa   dd dd ... dd kk
//
//   cc  byte count: address bytes + data bytes + 1 checksum byte
//   a   load address, 2, 3 or 4 bytes
//   dd  data bytes, stored at consecutive addresses
//   kk  checksum, never read; everything after the last data byte is ignored
//
// S0 and S5 lines are skipped unread, S7, S8 and S9 end the load, any other
// kind is a syntax error. Leading white space is allowed; white space inside
// the fields is not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/rom_image.hpp"

namespace kestro {

// What a piece comes to: the next piece follows, the load ends there, or
// the load fails there.
enum class PieceOutcome : int { next, end, syntaxError, rangeError };

// The address bytes of a data record of kind `kind` ('1', '2', '3'); 0 for
// any other kind.
constexpr unsigned dataRecordAddressBytes(char kind) {
  return kind >= '1' && kind <= '3' ? static_cast<unsigned>(kind - '0') + 1 : 0;
}

// The data bytes of a data record with `addressBytes` whose count is
// `count`: the count covers the address, the data and the checksum byte.
// None where this is 0 or less.
constexpr int dataBytesOf(int count, unsigned addressBytes) {
  return count - static_cast<int>(addressBytes) - 1;
}

// Whether the `n` bytes from `address` lie whole in the image: against the
// room left, never address + n, which could wrap.
constexpr bool runFitsImage(std::uint64_t address, std::size_t n) {
  return address < romImageBytes && n <= romImageBytes - address;
}

// A data run's decoding, as decodePairs() (hex/hex.hpp) gives it: the bytes
// of the 2n digits at `digits` into cells[0..n) up to the first bad pair,
// and how many were stored. Each instruction set's loop hands the exact
// path its own codec's.
using DecodeFunction = std::size_t (*)(const char *digits, std::size_t n,
                                       RomCell *cells);

// The piece of `length` bytes at `piece`, by the grammar, step by step.
// `decode` stores a data run that lies whole in the piece and the image.
PieceOutcome parsePiece(const char *piece, std::size_t length, RomImage &rom,
                        DecodeFunction decode);

// The piece that starts at `piece`, cut by the piece rule from its window
// of `window` bytes (loaderMaxPiece, or fewer where the input ends: the
// pieceWindow() of the bytes left), then parsePiece(). Sets `length` to the
// piece's size.
PieceOutcome cutAndParsePiece(const char *piece, std::size_t window,
                              RomImage &rom, DecodeFunction decode,
                              std::size_t &length);

} // namespace kestro
