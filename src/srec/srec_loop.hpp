// The loader's parse loop, one instantiation per instruction set, and the
// slow path it hands every other piece to. Internal to the loader: a file
// that instantiates the loop defines KESTRO_LOOP_TARGET first, as the
// target attribute of its instruction set (empty for default code). Every
// function here carries it and has internal linkage, so no copy compiled
// for one instruction set can stand in for another's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hex/hex_variants.hpp"
#include "srec/srec_loader.hpp"

namespace kestro {

enum class LineResult : int { next, end, syntaxError, rangeError };

using DecodeFunction = std::size_t (*)(const char *digits, std::size_t n,
                                       RomCell *cells);

// Any piece but a common record: the line up to its first line feed among
// the `window` bytes at `piece`, or all of them. Sets `length` to its size.
LineResult handleOtherPiece(const char *piece, std::size_t window,
                            RomImage &rom, DecodeFunction decode,
                            std::size_t &length);

#if defined(KESTRO_HEX_AVX2)
// The AVX2 loop (srec_loop_avx2.cpp).
LineResult loadPiecesAvx2(const char *text, std::size_t starts,
                          std::size_t available, RomImage &rom,
                          std::size_t &done);
#endif

namespace {

#define KESTRO_LOOP_INLINE                                                     \
  KESTRO_LOOP_TARGET inline __attribute__((always_inline))

// The digits of a data record's run and the cells they go to.
struct Run {
  const char *digits;
  RomCell *cells;
  std::size_t n;
};

// Count and address of a data record from the digits at `fields`: false
// when one of them is no digit. Reads the 10 bytes at `fields`.
inline bool readHeaderPlain(const char *fields, unsigned addressBytes,
                            int &count, std::int64_t &address) {
  count = hexPairValue(fields);
  address = hexFieldValue(fields + 2, addressBytes);
  return count >= 0 && address >= 0;
}

// The fields of a common record of `addressBytes` address bytes: a data
// record right at the piece start whose count and address are digits,
// whose run lies in the image and ends inside `window`. Stores nothing;
// false for any other piece. `wide`: a whole 999-byte window, where the
// codec's own header reader may read its 16 bytes. One instantiation per
// kind, so that each has its field offsets as constants.
template <class Codec, bool wide, unsigned addressBytes>
KESTRO_LOOP_INLINE bool parseFields(const char *piece, std::size_t window,
                                    RomImage &rom, Run &run) {
  constexpr std::size_t dataStart = 4 + 2 * std::size_t{addressBytes};
  int count = 0;
  std::int64_t address = 0;
  // A count or address that is no digits fails here.
  if (!(wide ? Codec::readHeader(piece + 2, addressBytes, count, address)
             : readHeaderPlain(piece + 2, addressBytes, count, address))) {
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
  if (n > romImageBytes - addr || (!wide && 2 * n > window - dataStart)) {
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
template <class Codec, bool wide>
KESTRO_LOOP_INLINE bool parseCommonRecord(const char *piece, std::size_t window,
                                          RomImage &rom, Run &run) {
  // 'S', the kind, the count and 8 bytes from the address on: the longest
  // address, or the shorter ones and the first data byte, which a data
  // record in the image has.
  if ((!wide && window < 12) || piece[0] != 'S') {
    return false;
  }
  switch (piece[1]) {
  case '1':
    return parseFields<Codec, wide, 2>(piece, window, rom, run);
  case '2':
    return parseFields<Codec, wide, 3>(piece, window, rom, run);
  case '3':
    return parseFields<Codec, wide, 4>(piece, window, rom, run);
  default:
    return false;
  }
}

// Handles any piece the loop handles, in the `window` bytes at `piece` (up to
// 999, its line feed included): a common record whose line feed is at
// `lineEnd` (when lineEnd < window), or any other piece. Sets `length` to
// its size. A common record's piece ends at the first line feed past its
// run, which is the line's first: its header and run hold none when they are
// digits.
template <class Codec, bool wide>
KESTRO_LOOP_INLINE LineResult nextPiece(const char *piece, std::size_t window,
                                        std::size_t lineEnd, RomImage &rom,
                                        std::size_t &length) {
  Run run{};
  if (lineEnd < window &&
      parseCommonRecord<Codec, wide>(piece, window, rom, run)) {
    if (Codec::decode(run.digits, run.n, run.cells) != run.n) {
      return LineResult::syntaxError;
    }
    length = lineEnd + 1;
    return LineResult::next;
  }
  return handleOtherPiece(piece, window, rom, Codec::outOfLine, length);
}

// The length of a piece whose first line feed lies at or past `position`,
// inside `window`. After a common record's run usually two checksum digits
// and LF or CR LF follow: the first line feed of the next 4 bytes, found in
// one word.
KESTRO_LOOP_INLINE std::size_t pieceEnd(const char *piece, std::size_t window,
                                        std::size_t position) {
  if (window - position >= 4) {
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
      return position + std::countr_zero(flags) / 8 + 1;
    }
  }
  const char *newline = static_cast<const char *>(
      std::memchr(piece + position, '\n', window - position));
  return newline != nullptr ? static_cast<std::size_t>(newline - piece) + 1
                            : window;
}

// A piece with a whole window whose line feed is not known yet: a common
// record's is looked for only past its run (nothing flags the bytes of a
// long run), any other piece's by the slow path.
template <class Codec>
KESTRO_LOOP_INLINE LineResult longPiece(const char *piece, RomImage &rom,
                                        std::size_t &length) {
  Run run{};
  if (parseCommonRecord<Codec, true>(piece, loaderMaxPiece, rom, run)) {
    if (Codec::decode(run.digits, run.n, run.cells) != run.n) {
      return LineResult::syntaxError;
    }
    length = pieceEnd(piece, loaderMaxPiece,
                      static_cast<std::size_t>(run.digits - piece) + 2 * run.n);
    return LineResult::next;
  }
  return handleOtherPiece(piece, loaderMaxPiece, rom, Codec::outOfLine, length);
}

// Flags of the line feeds among the 64 bytes at `text`: bit i for text[i].
// Word at a time, for the plain loop.
inline std::uint64_t lineFeedsPlain(const char *text) {
  std::uint64_t flags = 0;
  for (std::size_t w = 0; w < 8; ++w) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + 8 * w, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
      word = swapBytes(word); // the first byte lowest
    }
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    // Top bit of each byte set exactly where the byte is a line feed.
    const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0A;
    const std::uint64_t top = ~(((x & low7) + low7) | x) & ~low7;
    // Bit 8k + 7 to bit k: the products land in distinct bits, no carries.
    flags |= ((top >> 7) * 0x0102040810204080) >> 56 << (8 * w);
  }
  return flags;
}

// Handles, in order, the pieces that start in text[0..starts), each seeing
// up to 999 of the `available` bytes from its start (starts <= available).
// Sets `done` to the offset past the last piece handled.
//
// Where a piece's whole window lies in the buffer, the line feeds of the
// next 128 bytes or more are flagged 64 at a time, ahead of the parse: the
// next piece's start then never waits for this one's fields, and the
// parses of neighbouring records overlap. A line longer than that is
// parsed first and its line feed looked for past its run.
template <class Codec>
KESTRO_LOOP_TARGET LineResult loadPiecesWith(const char *text,
                                             std::size_t starts,
                                             std::size_t available,
                                             RomImage &rom, std::size_t &done) {
  constexpr std::size_t block = 64;
  // The flags never reach past three blocks from a piece's start: inside
  // its window.
  static_assert(3 * block <= loaderMaxPiece);
  const std::size_t wide =
      available >= loaderMaxPiece ? available - loaderMaxPiece + 1 : 0;
  const std::size_t wideStarts = wide < starts ? wide : starts;
  std::size_t offset = 0;
  LineResult result = LineResult::next;
  // The flags of the line feeds at or past `offset` in [base, base + 64),
  // where base < offset + 128; there are none in [offset, base).
  std::size_t base = 0;
  std::uint64_t flags = wideStarts > 0 ? Codec::lineFeeds(text) : 0;
  while (offset < wideStarts) {
    while (flags == 0 && base < offset + block) {
      base += block;
      flags = Codec::lineFeeds(text + base);
    }
    std::size_t length = 0;
    if (flags != 0) {
      // A line feed less than 192 bytes on: inside the window.
      const std::size_t lineEnd =
          base + static_cast<std::size_t>(std::countr_zero(flags)) - offset;
      result = nextPiece<Codec, true>(text + offset, loaderMaxPiece, lineEnd,
                                      rom, length);
      if (result != LineResult::next) {
        done = offset;
        return result;
      }
      offset += length;
      if (length == lineEnd + 1) {
        flags &= flags - 1; // the piece ended at that line feed
        continue;
      }
    } else {
      result = longPiece<Codec>(text + offset, rom, length);
      if (result != LineResult::next) {
        done = offset;
        return result;
      }
      offset += length;
    }
    if (offset < wideStarts) {
      base = offset;
      flags = Codec::lineFeeds(text + base);
    }
  }
  while (offset < starts) {
    const std::size_t left = available - offset;
    const std::size_t window = left < loaderMaxPiece ? left : loaderMaxPiece;
    const char *newline =
        static_cast<const char *>(std::memchr(text + offset, '\n', window));
    const std::size_t lineEnd =
        newline != nullptr ? static_cast<std::size_t>(newline - text) - offset
                           : window;
    std::size_t length = 0;
    result =
        nextPiece<Codec, false>(text + offset, window, lineEnd, rom, length);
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
