// AVX2 decoding pieces shared by the AVX2 hex variant and the loader's AVX2
// loop. Internal linkage and a target attribute on every function: each
// file gets its own copy, and nothing here can stand in for default code.
#pragma once

#include "hex/hex_variants.hpp"

#if defined(KESTRO_HEX_AVX2)
#include <immintrin.h>

#include "hex/hex_x86.hpp"

#define KESTRO_AVX2 __attribute__((target("avx2")))
#define KESTRO_INLINE inline __attribute__((always_inline))

namespace kestro {
namespace {

// The 32 digits at `digits` as 16 bytes, one per 16-bit lane. Two table
// lookups classify each character by its high and its low nibble: the
// classes share a bit only for '0'..'9' (0x10) and 'A'..'F', 'a'..'f'
// (0x09). Bytes of 0x80 and above have a high nibble of 8 or more, which no
// class has. A byte of `shared` becomes 0 for each character that is no
// digit.
KESTRO_AVX2 KESTRO_INLINE __m256i decodePairs16(const char *digits,
                                                __m256i &shared) {
  const __m256i byHigh =
      _mm256_setr_epi8(0, 0, 0, 0x10, 0x09, 0, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0x10, 0x09, 0, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i byLow =
      _mm256_setr_epi8(0x10, 0x19, 0x19, 0x19, 0x19, 0x19, 0x19, 0x10, 0x10,
                       0x10, 0, 0, 0, 0, 0, 0, 0x10, 0x19, 0x19, 0x19, 0x19,
                       0x19, 0x19, 0x10, 0x10, 0x10, 0, 0, 0, 0, 0, 0);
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

// decodeAvx2, for loops that inline it.
KESTRO_AVX2 KESTRO_INLINE std::size_t
decodeRunAvx2(const char *digits, std::size_t n, RomCell *cells) {
  std::size_t at = 0;
  if (n >= 32) {
    // Four steps per check, then two, then two more overlapping the steps
    // before, which store the same bytes again: no tail.
    for (; n - at >= 64; at += 64) {
      if (!decode64(cells, digits, at)) {
        goto bad;
      }
    }
    if (n - at >= 32) {
      if (!decode32(cells, digits, at)) {
        goto bad;
      }
      at += 32;
    }
    // The bytes before `at` were good: a bad digit lies past them.
    if (at == n || decode32(cells, digits, n - 32)) {
      return n;
    }
    goto bad;
  }
  if (n < 16) {
    return decodeRunSse2(digits, n, cells);
  }
  // 16 to 31: two steps, the second overlapping the first.
  for (;;) {
    __m256i shared = _mm256_set1_epi8(-1);
    const __m256i pairs = decodePairs16(digits + 2 * at, shared);
    if (!allDigits(shared)) {
      goto bad;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + at),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(
                         _mm256_packus_epi16(pairs, pairs), 0x08)));
    if (at == n - 16) {
      return n;
    }
    at = n - 16;
  }
bad:
  // Pair by pair from the group with the bad digit: the bytes before it
  // are stored, none after.
  return at + decodePairs(digits + 2 * at, n - at, cells + at);
}

} // namespace
} // namespace kestro
#endif
