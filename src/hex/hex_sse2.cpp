// The SSE2 variant: 8 bytes decoded, 16 spelt per step.
#include "hex/hex_variants.hpp"

#if defined(KESTRO_HEX_SSE2)
#include "hex/hex_x86.hpp"

namespace kestro {

std::size_t decodeSse2(const char *digits, std::size_t n, RomCell *cells) {
  return decodeRunSse2(digits, n, cells);
}

void spellWordsSse2(const RomCell *cells, std::size_t words, char *out) {
  const auto *in = reinterpret_cast<const __m128i *>(cells);
  std::size_t word = 0;
  // Four lines per step, from 16 cells.
  for (; word + 4 <= words; word += 4, ++in, out += 36) {
    __m128i first;
    __m128i second;
    spell16(_mm_loadu_si128(in), upperGap, first, second);
    // Each register holds the digits of two words. The 8-byte stores at 0, 9, 18 and 27 leave one
    // byte free after each word for its line feed.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), first);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 9),
                     _mm_unpackhi_epi64(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 18), second);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 27),
                     _mm_unpackhi_epi64(second, second));
    out[8] = out[17] = out[26] = out[35] = '\n';
  }
  // The 0 to 3 words left over: with 6 words, one step spells four and this call spells two, from
  // cells + 16 to `out`, by then 36 bytes on.
  spellWordsPlain(cells + 4 * word, words - word, out);
}

void spellStride4Sse2(const RomCell *cells, std::size_t groups,
                      std::size_t outStride, char *out, unsigned *sums) {
  for (std::size_t group = 0; group < groups;
       ++group, cells += 64, out += outStride) {
    // Loads all 64 cells of the group, including 61 to 63, which the plain loop does not touch, so
    // they must be readable even for the last group.
    const __m128i bytes = gatherStride4(cells);
    __m128i first;
    __m128i second;
    spell16(bytes, lowerGap, first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), second);
    sums[group] = byteSum(bytes);
  }
}

} // namespace kestro
#endif
