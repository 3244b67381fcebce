// The loader's parse loop, a PieceLoop (srec_loader.hpp) for any codec,
// instantiated once per instruction set (src/isa/<set>/<set>.cpp) with that
// set's codec: its decoding, its line-feed flags and its header reader
// inlined. A file that instantiates the loop defines KESTRO_SET_TARGET
// first, as the target attribute of its instruction set (empty for default
// code). Every function here carries it and has internal linkage, so no
// copy compiled for one instruction set can stand in for another's.
//
// What a codec must give is one contract, the concept SetCodec where an
// entry is made (isa/set_entry.hpp); the exact path decodes with the
// codec's decode too.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hex/hex.hpp"
#include "srec/piece_reader.hpp"
#include "srec/piece_rule.hpp"
#include "srec/record.hpp"
#include "srec/srec_loader.hpp"

namespace kestro {
namespace {

#define KESTRO_LOOP_INLINE                                                     \
  KESTRO_SET_TARGET inline __attribute__((always_inline))

// The digits of a data record's run and the cells they go to.
struct Run {
  const char *digits;
  RomCell *cells;
  std::size_t n;
};

// The fields of a common record of `addressBytes` address bytes: a data
// record right at the piece start whose count and address are digits and
// whose run, of at least one data byte, lies in the image. Stores nothing;
// false for any other piece. The piece has a whole window, so the codec's
// header reader may read its 16 bytes. One instantiation per kind, so that
// each has its field offsets as constants.
template <class Codec, unsigned addressBytes>
KESTRO_LOOP_INLINE bool parseFields(const char *piece, RomImage &rom,
                                    Run &run) {
  constexpr std::size_t dataStart = 4 + 2 * std::size_t{addressBytes};
  int count = 0;
  std::int64_t address = 0;
  // A count or address that is no digits fails here.
  if (!Codec::readHeader(piece + 2, addressBytes, count, address)) {
    return false;
  }
  const int dataBytes = dataBytesOf(count, addressBytes);
  const auto n = static_cast<std::size_t>(dataBytes);
  const auto addr = static_cast<std::size_t>(address);
  // A count of at most 255 keeps any run inside a whole window.
  static_assert(dataStart + 2 * std::size_t{255} < loaderMaxPiece);
  if (dataBytes <= 0 || !runFitsImage(addr, n)) {
    return false;
  }
  run = {piece + dataStart, rom.data() + addr, n};
  return true;
}

// The common record (parseFields). A line feed among its data digits stops
// the decoding as a bad digit would, which is the syntax error the shorter
// piece gives too, with the same bytes stored before it: the run needs no
// check against the piece's end.
template <class Codec>
KESTRO_LOOP_INLINE bool parseCommonRecord(const char *piece, RomImage &rom,
                                          Run &run) {
  if (piece[0] != 'S') {
    return false;
  }
  switch (piece[1]) {
  case '1':
    return parseFields<Codec, dataRecordAddressBytes('1')>(piece, rom, run);
  case '2':
    return parseFields<Codec, dataRecordAddressBytes('2')>(piece, rom, run);
  case '3':
    return parseFields<Codec, dataRecordAddressBytes('3')>(piece, rom, run);
  default:
    return false;
  }
}

// The exact path's decoding in the loop of `Codec`: the codec's own.
template <class Codec>
KESTRO_SET_TARGET std::size_t exactDecode(const char *digits, std::size_t n,
                                          RomCell *cells) {
  return Codec::decode(digits, n, cells);
}

// The PieceLoop of `Codec`.
//
// The pieces with whole windows: their line feeds are flagged 64 bytes at a
// time, ahead of the parse, so that the next piece's start never waits for
// this one's fields and the parses of neighbouring records overlap. A
// common record is taken here, any other piece goes to the exact path with
// the length found. The pieces near the end of what is held, whose windows
// are cut short, go to the exact path.
template <class Codec>
KESTRO_SET_TARGET PieceOutcome loadPiecesWith(const HeldPieces &pieces,
                                              RomImage &rom,
                                              std::size_t &done) {
  constexpr DecodeFunction decode = exactDecode<Codec>;
  constexpr std::size_t block = 64;
  const char *const text = pieces.text;
  std::size_t offset = 0;
  PieceOutcome result = PieceOutcome::next;
  // The flags of the line feeds at or past `offset` in [base, base + 64);
  // there are none in [offset, base).
  std::size_t base = 0;
  std::uint64_t flags = pieces.whole > 0 ? Codec::lineFeeds(text) : 0;
  while (offset < pieces.whole) {
    const char *const piece = text + offset;
    // Blocks inside the window, then the rest of it byte by byte.
    while (flags == 0 && base + 2 * block <= offset + loaderMaxPiece) {
      base += block;
      flags = Codec::lineFeeds(text + base);
    }
    const std::size_t lineFeed =
        flags != 0
            ? base + static_cast<std::size_t>(std::countr_zero(flags)) - offset
            : firstLineFeed(piece, base + block - offset, loaderMaxPiece);
    const std::size_t length = pieceLength(lineFeed, loaderMaxPiece, false);
    Run run{};
    if (parseCommonRecord<Codec>(piece, rom, run)) {
      if (Codec::decode(run.digits, run.n, run.cells) != run.n) {
        result = PieceOutcome::syntaxError;
      }
    } else {
      result = parsePiece(piece, length, rom, decode);
    }
    if (result != PieceOutcome::next) {
      done = offset;
      return result;
    }
    offset += length;
    if (flags != 0) {
      flags &= flags - 1; // the piece ended at that line feed
    } else if (offset < pieces.whole) {
      base = offset;
      flags = Codec::lineFeeds(text + base);
    }
  }
  while (offset < pieces.starts) {
    std::size_t length = 0;
    result = cutAndParsePiece(text + offset, pieceWindow(pieces.held - offset),
                              rom, decode, length);
    if (result != PieceOutcome::next) {
      done = offset;
      return result;
    }
    offset += length;
  }
  done = offset;
  return result;
}

#undef KESTRO_LOOP_INLINE

} // namespace
} // namespace kestro
