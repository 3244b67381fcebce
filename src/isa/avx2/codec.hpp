// The AVX2 codec: 16 bytes decoded per step (64 per validity check), 32
// cells spelt per step for rom.dat and 16 for a lane record, line feeds
// flagged 32 bytes per compare. Built for any x86 CPU with SSE2 and picked
// at run time, so every function here carries the AVX2 target attribute;
// internal linkage, so nothing here can stand in for default code.
#pragma once

#include "isa/sse2/codec.hpp"

// The target attribute needs GCC or Clang.
#if defined(KESTRO_ISA_SSE2) && defined(__GNUC__)
#define KESTRO_ISA_AVX2 1
#endif

#if defined(KESTRO_ISA_AVX2)
#include <immintrin.h>

#include "isa/x86_cpu.hpp"

// What the set needs beyond the target (isa/x86_cpu.hpp).
#define KESTRO_AVX2_FEATURES(feature) feature(AVX2, "avx2")
#define KESTRO_AVX2 KESTRO_X86_TARGET(KESTRO_AVX2_FEATURES)
#define KESTRO_INLINE inline __attribute__((always_inline))

namespace kestro {
namespace {

// Two table lookups classify each character by its high and its low
// nibble: the classes share a bit only for '0'..'9' (0x10) and 'A'..'F',
// 'a'..'f' (0x09). Bytes of 0x80 and above have a high nibble of 8 or
// more, which no class has. The tables of one 16-byte lane, as the values
// of a constant (a vector built from a function's is put together at run
// time).
#define KESTRO_AVX2_CLASS_BY_HIGH                                              \
  0, 0, 0, 0x10, 0x09, 0, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0
#define KESTRO_AVX2_CLASS_BY_LOW                                               \
  0x10, 0x19, 0x19, 0x19, 0x19, 0x19, 0x19, 0x10, 0x10, 0x10, 0, 0, 0, 0, 0, 0

// The 32 digits at `digits` as 16 bytes, one per 16-bit lane, classified
// as above. A byte of `shared` becomes 0 for each character that is no
// digit.
KESTRO_AVX2 KESTRO_INLINE __m256i decodePairs16(const char *digits,
                                                __m256i &shared) {
  const __m256i byHigh =
      _mm256_setr_epi8(KESTRO_AVX2_CLASS_BY_HIGH, KESTRO_AVX2_CLASS_BY_HIGH);
  const __m256i byLow =
      _mm256_setr_epi8(KESTRO_AVX2_CLASS_BY_LOW, KESTRO_AVX2_CLASS_BY_LOW);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i c =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(digits));
  const __m256i low = _mm256_and_si256(c, nibble);
  const __m256i highClass = _mm256_shuffle_epi8(
      byHigh, _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble));
  shared = _mm256_min_epu8(
      shared, _mm256_and_si256(highClass, _mm256_shuffle_epi8(byLow, low)));
  // A letter's low nibble is 1..6 and its high class 0x09: value + 9.
  const __m256i value =
      _mm256_add_epi8(low, _mm256_and_si256(highClass, _mm256_set1_epi8(0x09)));
  // high * 16 + low per pair.
  return _mm256_maddubs_epi16(value, _mm256_set1_epi16(0x0110));
}

KESTRO_AVX2 KESTRO_INLINE bool allDigits(__m256i shared) {
  return _mm256_movemask_epi8(
             _mm256_cmpeq_epi8(shared, _mm256_setzero_si256())) == 0;
}

// The 32 bytes of two decodePairs16 results to `cells`. The pack works
// within 128-bit halves: quads 0 2 1 3 are in order.
KESTRO_AVX2 KESTRO_INLINE void storeBytes32(RomCell *cells, __m256i first,
                                            __m256i second) {
  _mm256_storeu_si256(
      reinterpret_cast<__m256i *>(cells),
      _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8));
}

// Bytes at..at+16 from their 32 digits: one step. False, with nothing
// stored, on a bad digit.
KESTRO_AVX2 KESTRO_INLINE bool decode16(RomCell *cells, const char *digits,
                                        std::size_t at) {
  __m256i shared = _mm256_set1_epi8(-1);
  const __m256i pairs = decodePairs16(digits + 2 * at, shared);
  if (!allDigits(shared)) {
    return false;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + at),
                   _mm256_castsi256_si128(_mm256_permute4x64_epi64(
                       _mm256_packus_epi16(pairs, pairs), 0x08)));
  return true;
}

// Bytes at..at+32 from their 64 digits: two steps, one check, one store.
// False, with nothing stored, on a bad digit.
KESTRO_AVX2 KESTRO_INLINE bool decode32(RomCell *cells, const char *digits,
                                        std::size_t at) {
  __m256i shared = _mm256_set1_epi8(-1);
  const __m256i first = decodePairs16(digits + 2 * at, shared);
  const __m256i second = decodePairs16(digits + 2 * at + 32, shared);
  if (!allDigits(shared)) {
    return false;
  }
  storeBytes32(cells + at, first, second);
  return true;
}

// Bytes at..at+64 from their 128 digits: four steps, one check.
KESTRO_AVX2 KESTRO_INLINE bool decode64(RomCell *cells, const char *digits,
                                        std::size_t at) {
  __m256i shared = _mm256_set1_epi8(-1);
  const char *from = digits + 2 * at;
  const __m256i first = decodePairs16(from, shared);
  const __m256i second = decodePairs16(from + 32, shared);
  const __m256i third = decodePairs16(from + 64, shared);
  const __m256i fourth = decodePairs16(from + 96, shared);
  if (!allDigits(shared)) {
    return false;
  }
  storeBytes32(cells + at, first, second);
  storeBytes32(cells + at + 32, third, fourth);
  return true;
}

// The steps over a run of 16 bytes or more: n when every digit was good,
// else an offset at or before the step that met the bad one, the bytes
// before it stored. The last steps overlap those before them, storing the
// same bytes again, so that no run has a tail.
KESTRO_AVX2 KESTRO_INLINE std::size_t
decodeSteps(const char *digits, std::size_t n, RomCell *cells) {
  if (n < 32) {
    if (!decode16(cells, digits, 0)) {
      return 0;
    }
    return n == 16 || decode16(cells, digits, n - 16) ? n : n - 16;
  }
  // Four steps per check, then two, then two more.
  std::size_t at = 0;
  for (; n - at >= 64; at += 64) {
    if (!decode64(cells, digits, at)) {
      return at;
    }
  }
  if (n - at >= 32) {
    if (!decode32(cells, digits, at)) {
      return at;
    }
    at += 32;
  }
  return at == n || decode32(cells, digits, n - 32) ? n : at;
}

// Avx2Codec::decode.
KESTRO_AVX2 KESTRO_INLINE std::size_t
decodeRunAvx2(const char *digits, std::size_t n, RomCell *cells) {
  if (n < 16) {
    return decodeRunSse2(digits, n, cells);
  }
  const std::size_t at = decodeSteps(digits, n, cells);
  // Pair by pair from the step with the bad digit: the bytes before it are
  // stored, none after.
  return at == n ? n : at + decodePairs(digits + 2 * at, n - at, cells + at);
}

// Digit characters of 32 nibble values 0..15.
KESTRO_AVX2 KESTRO_INLINE __m256i spellNibbles32(__m256i nibbles, char gap) {
  const __m256i letters = _mm256_and_si256(
      _mm256_cmpgt_epi8(nibbles, _mm256_set1_epi8(9)), _mm256_set1_epi8(gap));
  return _mm256_add_epi8(_mm256_add_epi8(nibbles, _mm256_set1_epi8('0')),
                         letters);
}

struct Avx2Codec {
  KESTRO_AVX2 KESTRO_INLINE static std::size_t
  decode(const char *digits, std::size_t n, RomCell *cells) {
    // Runs of 16, objcopy's, straight to their one step: the benchmark's
    // S1 16 shape ran slower through the general steps.
    if (n == 16) {
      return decode16(cells, digits, 0) ? n : decodePairs(digits, n, cells);
    }
    return decodeRunAvx2(digits, n, cells);
  }

  KESTRO_AVX2 KESTRO_INLINE static std::uint64_t lineFeeds(const char *text) {
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const auto *in = reinterpret_cast<const __m256i *>(text);
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(in), lineFeed)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(in + 1), lineFeed)));
    return std::uint64_t{high} << 32 | low;
  }

  // The count and address from one 16-byte load: the 8 pairs at `fields`
  // decoded as decodePairs16 does, the count and address taken from their
  // bytes.
  KESTRO_AVX2 KESTRO_INLINE static bool readHeader(const char *fields,
                                                   unsigned addressBytes,
                                                   int &count,
                                                   std::int64_t &address) {
    const __m128i byHigh = _mm_setr_epi8(KESTRO_AVX2_CLASS_BY_HIGH);
    const __m128i byLow = _mm_setr_epi8(KESTRO_AVX2_CLASS_BY_LOW);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i c =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(fields));
    const __m128i low = _mm_and_si128(c, nibble);
    const __m128i highClass =
        _mm_shuffle_epi8(byHigh, _mm_and_si128(_mm_srli_epi16(c, 4), nibble));
    const __m128i shared =
        _mm_and_si128(highClass, _mm_shuffle_epi8(byLow, low));
    // A flag per byte that is no digit; the count's 2 and the address's.
    const auto bad = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(shared, _mm_setzero_si128())));
    if ((bad & ((4u << (2 * addressBytes)) - 1)) != 0) {
      return false;
    }
    const __m128i value =
        _mm_add_epi8(low, _mm_and_si128(highClass, _mm_set1_epi8(0x09)));
    const __m128i pairs = _mm_maddubs_epi16(value, _mm_set1_epi16(0x0110));
    std::uint64_t bytes = 0; // the count, then the address, high byte first
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&bytes),
                     _mm_packus_epi16(pairs, pairs));
    count = static_cast<int>(bytes & 0xFF);
    address =
        static_cast<std::int64_t>(swapBytes(bytes) >> (56 - 8 * addressBytes) &
                                  (0xFFFFFFFFu >> (32 - 8 * addressBytes)));
    return true;
  }

  KESTRO_AVX2 KESTRO_INLINE static void
  spellWords(const RomCell *cells, std::size_t words, char *out) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const auto *in = reinterpret_cast<const __m256i *>(cells);
    std::size_t word = 0;
    // Eight lines per step, from 32 cells.
    for (; word + 8 <= words; word += 8, ++in, out += 72) {
      const __m256i bytes = _mm256_loadu_si256(in);
      const __m256i high =
          _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
      const __m256i low = _mm256_and_si256(bytes, nibble);
      // Per 128-bit half: first holds words 0, 1 (4, 5), second 2, 3 (6, 7).
      const __m256i first =
          spellNibbles32(_mm256_unpacklo_epi8(high, low), upperGap);
      const __m256i second =
          spellNibbles32(_mm256_unpackhi_epi8(high, low), upperGap);
      const __m128i lines[4] = {_mm256_castsi256_si128(first),
                                _mm256_castsi256_si128(second),
                                _mm256_extracti128_si256(first, 1),
                                _mm256_extracti128_si256(second, 1)};
      for (std::size_t k = 0; k < 4; ++k) {
        char *line = out + 18 * k;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(line), lines[k]);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(line + 9),
                         _mm_unpackhi_epi64(lines[k], lines[k]));
        line[8] = line[17] = '\n';
      }
    }
    Sse2Codec::spellWords(cells + 4 * word, words - word, out);
  }

  KESTRO_AVX2 KESTRO_INLINE static void
  spellStride4(const RomCell *cells, std::size_t groups, std::size_t outStride,
               char *out, unsigned *sums) {
    for (std::size_t group = 0; group < groups;
         ++group, cells += 64, out += outStride) {
      const __m128i bytes = gatherStride4(cells);
      // One 16-bit lane per byte: its high nibble in the low half, the low
      // nibble in the high half, so the 32 digits come out in order.
      const __m256i wide = _mm256_cvtepu8_epi16(bytes);
      const __m256i nibbles = _mm256_or_si256(
          _mm256_srli_epi16(wide, 4),
          _mm256_slli_epi16(_mm256_and_si256(wide, _mm256_set1_epi16(0x0F)),
                            8));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                          spellNibbles32(nibbles, lowerGap));
      sums[group] = byteSum(bytes);
    }
  }
};

} // namespace
} // namespace kestro
#endif
