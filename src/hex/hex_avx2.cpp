// The AVX2 variant: 16 bytes decoded, 32 spelt per step. Compiled for any
// x86 CPU with SSE2 and picked at run time, so every function that uses
// AVX2 carries its own target attribute.
#include "hex/hex_variants.hpp"

#if defined(KESTRO_HEX_AVX2)
#include <immintrin.h>

#include "hex/hex_x86.hpp"

#define KESTRO_AVX2 __attribute__((target("avx2")))

namespace kestro {
namespace {

// As decode8, for 32 digits: 16 byte values, one per 16-bit lane.
KESTRO_AVX2 bool decode16(const char *digits, __m256i &bytes) {
  const __m256i minusOne = _mm256_set1_epi8(-1);
  const __m256i c =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(digits));
  const __m256i d = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i l = _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)),
                                    _mm256_set1_epi8('a'));
  const __m256i isDigit =
      _mm256_and_si256(_mm256_cmpgt_epi8(d, minusOne),
                       _mm256_cmpgt_epi8(_mm256_set1_epi8(10), d));
  const __m256i isLetter =
      _mm256_and_si256(_mm256_cmpgt_epi8(l, minusOne),
                       _mm256_cmpgt_epi8(_mm256_set1_epi8(6), l));
  if (_mm256_movemask_epi8(_mm256_or_si256(isDigit, isLetter)) != -1) {
    return false;
  }
  const __m256i value =
      _mm256_blendv_epi8(_mm256_add_epi8(l, _mm256_set1_epi8(10)), d, isDigit);
  bytes = _mm256_or_si256(
      _mm256_and_si256(_mm256_slli_epi16(value, 4), _mm256_set1_epi16(0xF0)),
      _mm256_srli_epi16(value, 8));
  return true;
}

// Digit characters of 32 nibble values 0..15.
KESTRO_AVX2 __m256i spellNibbles32(__m256i nibbles, char gap) {
  const __m256i letters = _mm256_and_si256(
      _mm256_cmpgt_epi8(nibbles, _mm256_set1_epi8(9)), _mm256_set1_epi8(gap));
  return _mm256_add_epi8(_mm256_add_epi8(nibbles, _mm256_set1_epi8('0')),
                         letters);
}

} // namespace

bool cpuHasAvx2() {
  // Reads the CPU model libgcc fills in at start-up; no cached copy, whose
  // guard would pull in the C++ runtime library.
  return __builtin_cpu_supports("avx2") != 0;
}

KESTRO_AVX2 std::size_t decodeAvx2(const char *digits, std::size_t n,
                                   RomCell *cells) {
  if (n < 16) {
    return decodeSse2(digits, n, cells);
  }
  std::size_t done = 0;
  for (;;) {
    // The last step overlaps the one before instead of leaving a tail.
    const std::size_t at = done + 16 <= n ? done : n - 16;
    __m256i bytes;
    if (!decode16(digits + 2 * at, bytes)) {
      // Pair by pair from there: the bytes before the bad digit are stored.
      return at + decodePlain(digits + 2 * at, n - at, cells + at);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(cells + at),
                        _mm256_cvtepu16_epi32(_mm256_castsi256_si128(bytes)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i *>(cells + at + 8),
        _mm256_cvtepu16_epi32(_mm256_extracti128_si256(bytes, 1)));
    done = at + 16;
    if (done == n) {
      return n;
    }
  }
}

KESTRO_AVX2 void spellWordsAvx2(const RomCell *cells, std::size_t words,
                                LetterCase letters, char *out) {
  const char gap = letterGap(letters);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  // The packs work within 128-bit halves and leave the step's words in the
  // order 0 2 4 6 1 3 5 7; this puts them back in order.
  const __m256i wordOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const auto *in = reinterpret_cast<const __m256i *>(cells);
  std::size_t word = 0;
  // Eight lines per step, from 32 cells.
  for (; word + 8 <= words; word += 8, in += 4, out += 72) {
    __m256i quads[4];
    for (std::size_t k = 0; k < 4; ++k) {
      quads[k] = _mm256_and_si256(_mm256_loadu_si256(in + k), byteMask);
    }
    const __m256i bytes = _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packs_epi32(quads[0], quads[1]),
                            _mm256_packs_epi32(quads[2], quads[3])),
        wordOrder);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    const __m256i low = _mm256_and_si256(bytes, nibble);
    // Per 128-bit half: first holds words 0, 1 (4, 5), second 2, 3 (6, 7).
    const __m256i first = spellNibbles32(_mm256_unpacklo_epi8(high, low), gap);
    const __m256i second = spellNibbles32(_mm256_unpackhi_epi8(high, low), gap);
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
  spellWordsSse2(cells + 4 * word, words - word, letters, out);
}

KESTRO_AVX2 unsigned spellStride4Avx2(const RomCell *cells, LetterCase letters,
                                      char *out) {
  const __m128i bytes = gatherStride4(cells);
  // One 16-bit lane per byte: its high nibble in the low half, the low
  // nibble in the high half, so the 32 digits come out in order.
  const __m256i wide = _mm256_cvtepu8_epi16(bytes);
  const __m256i nibbles = _mm256_or_si256(
      _mm256_srli_epi16(wide, 4),
      _mm256_slli_epi16(_mm256_and_si256(wide, _mm256_set1_epi16(0x0F)), 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                      spellNibbles32(nibbles, letterGap(letters)));
  return byteSum(bytes);
}

} // namespace kestro
#endif
