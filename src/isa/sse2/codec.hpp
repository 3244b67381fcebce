// The SSE2 codec: 8 bytes decoded, 16 spelt per step, line feeds flagged
// 16 bytes per compare; its pieces are the AVX2 codec's too. Internal
// linkage: each file that includes it gets its own copy, compiled for that
// file's instruction set, so no AVX2-encoded copy can stand in for the SSE2
// one.
#pragma once

#include "isa/plain/codec.hpp"

// KESTRO_SIMD (the build option) allows vector code at all; SSE2 is used
// where the target has it as a baseline.
#if defined(KESTRO_SIMD) && defined(__SSE2__)
#define KESTRO_ISA_SSE2 1
#endif

#if defined(KESTRO_ISA_SSE2)
#include <emmintrin.h>

namespace kestro {
namespace {

// Distance from '9' + 1 to the first letter digit: 'A' for rom.dat, 'a'
// for the lane files.
constexpr char upperGap = 'A' - '0' - 10;
constexpr char lowerGap = 'a' - '0' - 10;

// The 16 digits at `digits` as 8 bytes in the low half of `bytes`; false,
// and `bytes` unset, when one of them is no digit. A digit d is '0'..'9'
// when d - '0' is 0..9 as a signed byte, 'A'..'F' or 'a'..'f' when
// (d | 0x20) - 'a' is 0..5; bytes of 0x80 and above fall outside both.
inline bool decode8(const char *digits, __m128i &bytes) {
  const __m128i minusOne = _mm_set1_epi8(-1);
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(digits));
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i l =
      _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(d, minusOne),
                                        _mm_cmplt_epi8(d, _mm_set1_epi8(10)));
  const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(l, minusOne),
                                         _mm_cmplt_epi8(l, _mm_set1_epi8(6)));
  if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) {
    return false;
  }
  const __m128i value = _mm_or_si128(
      _mm_and_si128(isDigit, d),
      _mm_andnot_si128(isDigit, _mm_add_epi8(l, _mm_set1_epi8(10))));
  // Each 16-bit lane holds a pair, the high digit in its low byte.
  const __m128i pairs = _mm_or_si128(
      _mm_and_si128(_mm_slli_epi16(value, 4), _mm_set1_epi16(0xF0)),
      _mm_srli_epi16(value, 8));
  bytes = _mm_packus_epi16(pairs, pairs);
  return true;
}

// Sse2Codec::decode.
inline std::size_t decodeRunSse2(const char *digits, std::size_t n,
                                 RomCell *cells) {
  if (n < 8) {
    return decodePairs(digits, n, cells);
  }
  std::size_t done = 0;
  for (;;) {
    // The last step overlaps the one before instead of leaving a tail.
    const std::size_t at = done + 8 <= n ? done : n - 8;
    __m128i bytes;
    if (!decode8(digits + 2 * at, bytes)) {
      // Pair by pair from there: the bytes before the bad digit are stored.
      return at + decodePairs(digits + 2 * at, n - at, cells + at);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i *>(cells + at), bytes);
    done = at + 8;
    if (done == n) {
      return n;
    }
  }
}

// Digit characters of 16 nibble values 0..15.
inline __m128i spellNibbles(__m128i nibbles, char gap) {
  const __m128i letters = _mm_and_si128(
      _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(gap));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// The 32 digits of 16 bytes, in order: bytes 0..7 in `first`, 8..15 in
// `second`, the high digit of each byte first.
inline void spell16(__m128i bytes, char gap, __m128i &first, __m128i &second) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
  const __m128i low = _mm_and_si128(bytes, nibble);
  first = spellNibbles(_mm_unpacklo_epi8(high, low), gap);
  second = spellNibbles(_mm_unpackhi_epi8(high, low), gap);
}

// Cells 0, 4, 8, ..., 60 of the 64 at `cells`.
inline __m128i gatherStride4(const RomCell *cells) {
  const auto *in = reinterpret_cast<const __m128i *>(cells);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  const auto pick = [&](int k) {
    return _mm_and_si128(_mm_loadu_si128(in + k), lowByte);
  };
  return _mm_packus_epi16(_mm_packs_epi32(pick(0), pick(1)),
                          _mm_packs_epi32(pick(2), pick(3)));
}

// Sum of the 16 bytes of `bytes`.
inline unsigned byteSum(__m128i bytes) {
  const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                               _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

struct Sse2Codec {
  static std::size_t decode(const char *digits, std::size_t n, RomCell *cells) {
    return decodeRunSse2(digits, n, cells);
  }

  static std::uint64_t lineFeeds(const char *text) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    std::uint64_t flags = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * k));
      const auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
      flags |= std::uint64_t{mask} << (16 * k);
    }
    return flags;
  }

  static bool readHeader(const char *fields, unsigned addressBytes, int &count,
                         std::int64_t &address) {
    return PlainCodec::readHeader(fields, addressBytes, count, address);
  }

  static void spellWords(const RomCell *cells, std::size_t words, char *out) {
    const auto *in = reinterpret_cast<const __m128i *>(cells);
    std::size_t word = 0;
    // Four lines per step, from 16 cells.
    for (; word + 4 <= words; word += 4, ++in, out += 36) {
      __m128i first;
      __m128i second;
      spell16(_mm_loadu_si128(in), upperGap, first, second);
      _mm_storel_epi64(reinterpret_cast<__m128i *>(out), first);
      _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 9),
                       _mm_unpackhi_epi64(first, first));
      _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 18), second);
      _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 27),
                       _mm_unpackhi_epi64(second, second));
      out[8] = out[17] = out[26] = out[35] = '\n';
    }
    PlainCodec::spellWords(cells + 4 * word, words - word, out);
  }

  static void spellStride4(const RomCell *cells, std::size_t groups,
                           std::size_t outStride, char *out, unsigned *sums) {
    for (std::size_t group = 0; group < groups;
         ++group, cells += 64, out += outStride) {
      const __m128i bytes = gatherStride4(cells);
      __m128i first;
      __m128i second;
      spell16(bytes, lowerGap, first, second);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), first);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), second);
      sums[group] = byteSum(bytes);
    }
  }
};

} // namespace
} // namespace kestro
#endif
