// The AVX2 variant: 16 bytes decoded per step (64 per validity check), 32
// spelt per step. Compiled for any x86 CPU with SSE2 and picked at run
// time, so every function that uses AVX2 carries its own target attribute.
#include "hex/hex_avx2.hpp"

// The C library's header is C: g++ takes its _Bool, clang++ does not.
#if defined(KESTRO_HEX_AVX2) && defined(__GLIBC__) && !defined(__clang__) &&   \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#if defined(CPU_FEATURE_ACTIVE)
#define KESTRO_GLIBC_X86_FEATURES 1
#endif
#endif

#if defined(KESTRO_HEX_AVX2)
namespace kestro {
namespace {

// Digit characters of 32 nibble values 0..15.
KESTRO_AVX2 __m256i spellNibbles32(__m256i nibbles, char gap) {
  const __m256i letters = _mm256_and_si256(
      _mm256_cmpgt_epi8(nibbles, _mm256_set1_epi8(9)), _mm256_set1_epi8(gap));
  return _mm256_add_epi8(_mm256_add_epi8(nibbles, _mm256_set1_epi8('0')),
                         letters);
}

} // namespace

bool cpuHasAvx2() {
#if defined(KESTRO_GLIBC_X86_FEATURES)
  // What the C library found at start-up: libgcc's own CPU model would run
  // its CPUID queries again, each an exit to the hypervisor in a virtual
  // machine.
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  // Reads the CPU model libgcc fills in at start-up; no cached copy, whose
  // guard would pull in the C++ runtime library.
  return __builtin_cpu_supports("avx2") != 0;
#endif
}

KESTRO_AVX2 std::size_t decodeAvx2(const char *digits, std::size_t n,
                                   RomCell *cells) {
  return decodeRunAvx2(digits, n, cells);
}

KESTRO_AVX2 void spellWordsAvx2(const RomCell *cells, std::size_t words,
                                char *out) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const auto *in = reinterpret_cast<const __m256i *>(cells);
  std::size_t word = 0;
  // Eight lines per step, from 32 cells.
  for (; word + 8 <= words; word += 8, ++in, out += 72) {
    const __m256i bytes = _mm256_loadu_si256(in);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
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
  spellWordsSse2(cells + 4 * word, words - word, out);
}

KESTRO_AVX2 void spellStride4Avx2(const RomCell *cells, std::size_t groups,
                                  std::size_t outStride, char *out,
                                  unsigned *sums) {
  for (std::size_t group = 0; group < groups;
       ++group, cells += 64, out += outStride) {
    const __m128i bytes = gatherStride4(cells);
    // One 16-bit lane per byte: its high nibble in the low half, the low
    // nibble in the high half, so the 32 digits come out in order.
    const __m256i wide = _mm256_cvtepu8_epi16(bytes);
    const __m256i nibbles = _mm256_or_si256(
        _mm256_srli_epi16(wide, 4),
        _mm256_slli_epi16(_mm256_and_si256(wide, _mm256_set1_epi16(0x0F)), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        spellNibbles32(nibbles, lowerGap));
    sums[group] = byteSum(bytes);
  }
}

} // namespace kestro
#endif
