// The loader's parse loop, a PieceLoop (srec_loader.hpp) for any codec,
// instantiated once per instruction set (src/isa/<set>/<set>.cpp) with that
// set's codec: its decoding, its line-feed flags and its header reader
// inlined. A file that instantiates the loop defines KESTRO_SET_TARGET
// first, as the target attribute of its instruction set (empty for default
// code). Every function here carries it and has internal linkage, so no
// copy compiled for one instruction set can stand in for another's.
//
// A codec is a class of static functions:
//   decode(digits, n, cells)      as decodePairs() (hex/hex.hpp)
//   lineFeeds(text)               bit i set exactly where text[i] is a line
//                                 feed, for the 64 bytes at `text`
//   readHeader(fields, addressBytes, count, address)
//                                 the count's 2 digits and the address's
//                                 2 * addressBytes at `fields`; false when
//                                 one is no digit; may read 16 bytes
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hex/hex.hpp"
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
// whose run lies in the image. Stores nothing; false for any other piece.
// The piece has a whole window, so the codec's header reader may read its
// 16 bytes. One instantiation per kind, so that each has its field offsets
// as constants.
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
  const int dataBytes = count - static_cast<int>(addressBytes) - 1;
  if (dataBytes <= 0 || address >= static_cast<std::int64_t>(romImageBytes)) {
    return false;
  }
  const auto n = static_cast<std::size_t>(dataBytes);
  const auto addr = static_cast<std::size_t>(address);
  // A count of at most 255 keeps any run inside a whole window.
  static_assert(dataStart + 2 * std::size_t{255} < loaderMaxPiece);
  if (n > romImageBytes - addr) {
    return false;
  }
  run = {piece + dataStart, rom.data() + addr, n};
  return true;
}

// The common record, parsed before its piece's end is known (parseFields).
// Its header holds no line feed, so the piece ends past the header; a line
// feed among the data digits stops the decoding as a bad digit would, which
// is the syntax error the shorter piece gives too, with the same bytes
// stored before it. So the run is decoded first and the piece's end taken
// only then.
template <class Codec>
KESTRO_LOOP_INLINE bool parseCommonRecord(const char *piece, RomImage &rom,
                                          Run &run) {
  if (piece[0] != 'S') {
    return false;
  }
  switch (piece[1]) {
  case '1':
    return parseFields<Codec, 2>(piece, rom, run);
  case '2':
    return parseFields<Codec, 3>(piece, rom, run);
  case '3':
    return parseFields<Codec, 4>(piece, rom, run);
  default:
    return false;
  }
}

// The first line feed at or past `position` in a piece's whole window, or
// loaderMaxPiece. After a common record's run usually two checksum digits
// and LF or CR LF follow: the first line feed of the next 4 bytes, found in
// one word.
KESTRO_LOOP_INLINE std::size_t lineFeedFrom(const char *piece,
                                            std::size_t position) {
  if (loaderMaxPiece - position >= 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, piece + position, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
      word = swapBytes(word); // the first byte lowest
    }
    // A zero byte of `x` for each line feed. The lowest flag marks the
    // first zero byte exactly (a false flag only follows a true one).
    const std::uint32_t x = word ^ 0x0A0A0A0Au;
    const std::uint32_t flags = (x - 0x01010101u) & ~x & 0x80808080u;
    if (flags != 0) {
      return position + std::countr_zero(flags) / 8;
    }
  }
  const void *newline =
      std::memchr(piece + position, '\n', loaderMaxPiece - position);
  return newline != nullptr ? static_cast<std::size_t>(
                                  static_cast<const char *>(newline) - piece)
                            : loaderMaxPiece;
}

// A piece with a whole window: its first line feed flagged at `lineFeed`,
// or, without `flagged`, not within the next 128 bytes or more. A common
// record's line feed is then looked for only past its run (nothing flags
// the bytes of a long run). Any other piece goes to the exact path. Apart,
// so that the flagged one, the common case, has no test of which it is.
template <class Codec, bool flagged>
KESTRO_LOOP_INLINE LineResult wholePiece(const char *piece,
                                         std::size_t lineFeed, RomImage &rom,
                                         DecodeFunction decode,
                                         std::size_t &length) {
  Run run{};
  // The flagged line feed inside the window, for pieceLength() to see.
  if ((!flagged || lineFeed < loaderMaxPiece) &&
      parseCommonRecord<Codec>(piece, rom, run)) {
    if (Codec::decode(run.digits, run.n, run.cells) != run.n) {
      return LineResult::syntaxError;
    }
    if constexpr (!flagged) {
      lineFeed = lineFeedFrom(
          piece, static_cast<std::size_t>(run.digits - piece) + 2 * run.n);
    }
    length = pieceLength(lineFeed, loaderMaxPiece, false);
    return LineResult::next;
  }
  return handlePiece(piece, loaderMaxPiece, rom, decode, length);
}

// The PieceLoop of `Codec`.
//
// Where a piece's whole window lies in the buffer, the line feeds of the
// next 128 bytes or more are flagged 64 at a time, ahead of the parse: the
// next piece's start then never waits for this one's fields, and the
// parses of neighbouring records overlap. The pieces near the end of the
// input, whose windows are cut short, go to the exact path.
template <class Codec>
KESTRO_SET_TARGET LineResult loadPiecesWith(const char *text,
                                            std::size_t starts,
                                            std::size_t held, RomImage &rom,
                                            DecodeFunction decode,
                                            std::size_t &done) {
  constexpr std::size_t block = 64;
  // The flags never reach past three blocks from a piece's start: inside
  // its window.
  static_assert(3 * block <= loaderMaxPiece);
  const std::size_t whole = piecesWithWholeWindows(held);
  const std::size_t wholeStarts = whole < starts ? whole : starts;
  std::size_t offset = 0;
  LineResult result = LineResult::next;
  // The flags of the line feeds at or past `offset` in [base, base + 64),
  // where base < offset + 128; there are none in [offset, base).
  std::size_t base = 0;
  std::uint64_t flags = wholeStarts > 0 ? Codec::lineFeeds(text) : 0;
  while (offset < wholeStarts) {
    while (flags == 0 && base < offset + block) {
      base += block;
      flags = Codec::lineFeeds(text + base);
    }
    std::size_t length = 0;
    if (flags != 0) {
      // A line feed less than 192 bytes on: inside the window.
      const std::size_t lineFeed =
          base + static_cast<std::size_t>(std::countr_zero(flags)) - offset;
      result =
          wholePiece<Codec, true>(text + offset, lineFeed, rom, decode, length);
      if (result != LineResult::next) {
        done = offset;
        return result;
      }
      offset += length;
      if (length == lineFeed + 1) {
        flags &= flags - 1; // the piece ended at that line feed
        continue;
      }
    } else {
      result = wholePiece<Codec, false>(text + offset, loaderMaxPiece, rom,
                                        decode, length);
      if (result != LineResult::next) {
        done = offset;
        return result;
      }
      offset += length;
    }
    if (offset < wholeStarts) {
      base = offset;
      flags = Codec::lineFeeds(text + base);
    }
  }
  while (offset < starts) {
    const std::size_t left = held - offset;
    std::size_t length = 0;
    result = handlePiece(text + offset,
                         left < loaderMaxPiece ? left : loaderMaxPiece, rom,
                         decode, length);
    if (result != LineResult::next) {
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
