// Two-digit hexadecimal spellings of every byte value, for the writers.
#pragma once

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestro {

using HexPairs = std::array<std::array<char, 2>, 256>;

constexpr HexPairs makeHexPairs(const char *digits) {
  HexPairs pairs{};
  for (int value = 0; value < 256; ++value) {
    pairs[value] = {digits[value >> 4], digits[value & 0xF]};
  }
  return pairs;
}

inline constexpr HexPairs upperHexPairs = makeHexPairs("0123456789ABCDEF");
inline constexpr HexPairs lowerHexPairs = makeHexPairs("0123456789abcdef");

#if defined(__SSE2__)
// Distance from '9' + 1 to the letter digits: 'A' - '0' - 10 or 'a' - '0' - 10.
inline constexpr char upperLetterGap = 'A' - '0' - 10;
inline constexpr char lowerLetterGap = 'a' - '0' - 10;

// The 32 digits of 16 bytes, in order: bytes 0..7 in `first`, 8..15 in
// `second`, the high digit of each byte first.
inline void hexDigits16(__m128i bytes, char letterGap, __m128i &first,
                        __m128i &second) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
  const __m128i low = _mm_and_si128(bytes, nibble);
  const auto spell = [letterGap](__m128i digits) {
    const __m128i letters = _mm_and_si128(
        _mm_cmpgt_epi8(digits, _mm_set1_epi8(9)), _mm_set1_epi8(letterGap));
    return _mm_add_epi8(_mm_add_epi8(digits, _mm_set1_epi8('0')), letters);
  };
  first = spell(_mm_unpacklo_epi8(high, low));
  second = spell(_mm_unpackhi_epi8(high, low));
}

// Cells 0..15 at `cells`, each cut to its low byte, as 16 bytes.
inline __m128i cellBytes16(const __m128i cells[4]) {
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i low = _mm_packs_epi32(_mm_and_si128(cells[0], byteMask),
                                      _mm_and_si128(cells[1], byteMask));
  const __m128i high = _mm_packs_epi32(_mm_and_si128(cells[2], byteMask),
                                       _mm_and_si128(cells[3], byteMask));
  return _mm_packus_epi16(low, high);
}
#endif

} // namespace kestro
