// The AVX-512 codec (AVX512BW and AVX512VBMI): 32 bytes decoded per step
// through a 128-byte table, the line feeds of 64 bytes in one compare, any
// run's tail in masked loads and stores; the spelling is the AVX2 codec's.
// Built for any x86 CPU with SSE2 and picked at run time, so every function
// here carries the target attribute; internal linkage, so nothing here can
// stand in for default code.
#pragma once

#include "isa/avx2/codec.hpp"

#if defined(KESTRO_ISA_AVX2)
#define KESTRO_ISA_AVX512 1
#endif

#if defined(KESTRO_ISA_AVX512)
#include <array>
#include <bit>
#include <cstdint>

#include <immintrin.h>

#define KESTRO_AVX512                                                          \
  __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

namespace kestro {
namespace {

// Value of each byte 0..127 as a digit, 0x80 for no digit.
alignas(64) inline constexpr std::array<std::uint8_t, 128> avx512Digits = [] {
  std::array<std::uint8_t, 128> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    const int value = hexDigitValues[c];
    table[c] = value < 0 ? 0x80 : static_cast<std::uint8_t>(value);
  }
  return table;
}();

// The digit values of the 64 bytes `c`; `bad` flags each byte that is no
// digit (a byte of 0x80 or above included).
KESTRO_AVX512 KESTRO_INLINE __m512i digitValues64(__m512i c, __mmask64 &bad) {
  const __m512i low = _mm512_load_si512(avx512Digits.data());
  const __m512i high = _mm512_load_si512(avx512Digits.data() + 64);
  const __m512i values = _mm512_permutex2var_epi8(low, c, high);
  bad = _mm512_movepi8_mask(_mm512_or_si512(values, c));
  return values;
}

// The bytes of the 32 pairs of digit values `values` in the low 32 bytes,
// the first digit of each pair the high nibble.
KESTRO_AVX512 KESTRO_INLINE __m512i pairBytes32(__m512i values) {
  const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi16(0x0110));
  // Byte 2i of `pairs` (the low byte of its lane i) to byte i.
  const __m512i even =
      _mm512_set_epi64(0, 0, 0, 0, 0x3E3C3A3836343230, 0x2E2C2A2826242220,
                       0x1E1C1A1816141210, 0x0E0C0A0806040200);
  return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, even, pairs);
}

// Flags of the first `bytes` bytes (0..64).
KESTRO_AVX512 KESTRO_INLINE __mmask64 firstBytes(std::size_t bytes) {
  return bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
}

struct Avx512Codec {
  KESTRO_AVX512 KESTRO_INLINE static std::size_t
  decode(const char *digits, std::size_t n, RomCell *cells) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t left = n - at;
      const std::size_t pairs = left < 32 ? left : 32;
      const __mmask64 wanted = firstBytes(2 * pairs);
      __mmask64 bad = 0;
      const __m512i values =
          digitValues64(_mm512_maskz_loadu_epi8(wanted, digits + 2 * at), bad);
      bad &= wanted;
      // The pairs before the first bad digit are stored, none after.
      const std::size_t good =
          bad != 0 ? static_cast<std::size_t>(std::countr_zero(bad)) / 2
                   : pairs;
      _mm512_mask_storeu_epi8(cells + at, firstBytes(good),
                              pairBytes32(values));
      at += good;
      if (good < pairs || at == n) {
        return at;
      }
    }
  }

  KESTRO_AVX512 KESTRO_INLINE static std::uint64_t lineFeeds(const char *text) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(text),
                                  _mm512_set1_epi8('\n'));
  }

  KESTRO_AVX512 KESTRO_INLINE static bool readHeader(const char *fields,
                                                     unsigned addressBytes,
                                                     int &count,
                                                     std::int64_t &address) {
    const __mmask64 wanted = firstBytes(2 + 2 * std::size_t{addressBytes});
    __mmask64 bad = 0;
    const __m512i values =
        digitValues64(_mm512_maskz_loadu_epi8(wanted, fields), bad);
    if ((bad & wanted) != 0) {
      return false;
    }
    // The count, then the address, high byte first.
    std::uint64_t bytes = 0;
    _mm512_mask_storeu_epi8(&bytes, 0xFF, pairBytes32(values));
    count = static_cast<int>(bytes & 0xFF);
    address =
        static_cast<std::int64_t>(swapBytes(bytes) >> (56 - 8 * addressBytes) &
                                  (0xFFFFFFFFu >> (32 - 8 * addressBytes)));
    return true;
  }

  KESTRO_AVX512 KESTRO_INLINE static void
  spellWords(const RomCell *cells, std::size_t words, char *out) {
    Avx2Codec::spellWords(cells, words, out);
  }

  KESTRO_AVX512 KESTRO_INLINE static void
  spellStride4(const RomCell *cells, std::size_t groups, std::size_t outStride,
               char *out, unsigned *sums) {
    Avx2Codec::spellStride4(cells, groups, outStride, out, sums);
  }
};

} // namespace
} // namespace kestro
#endif
