// The hex module's code per instruction set, for the list in
// instruction_sets.cpp, and the decoding bodies that the loader's loops
// inline.
#pragma once

#include <cstddef>

#include "hex/hex.hpp"

// KESTRO_SIMD (the build option) allows vector code at all. SSE2 is used
// where the target has it as a baseline; AVX2 builds on SSE2 and is chosen
// at run time, so the binary still runs on any CPU of the target.
#if defined(KESTRO_SIMD) && defined(__SSE2__)
#define KESTRO_HEX_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KESTRO_HEX_AVX2 1
#endif
#endif

namespace kestro {

// decodePlain's body.
inline std::size_t decodePairs(const char *digits, std::size_t n,
                               RomCell *cells) {
  for (std::size_t i = 0; i < n; ++i) {
    const int value = hexPairValue(digits + 2 * i);
    if (value < 0) {
      return i;
    }
    cells[i] = static_cast<RomCell>(value);
  }
  return n;
}

// The contracts are those of InstructionSet's fields.
std::size_t decodePlain(const char *digits, std::size_t n, RomCell *cells);
void spellWordsPlain(const RomCell *cells, std::size_t words, char *out);
void spellStride4Plain(const RomCell *cells, std::size_t groups,
                       std::size_t outStride, char *out, unsigned *sums);

#if defined(KESTRO_HEX_SSE2)
std::size_t decodeSse2(const char *digits, std::size_t n, RomCell *cells);
void spellWordsSse2(const RomCell *cells, std::size_t words, char *out);
void spellStride4Sse2(const RomCell *cells, std::size_t groups,
                      std::size_t outStride, char *out, unsigned *sums);
#endif

#if defined(KESTRO_HEX_AVX2)
bool cpuHasAvx2();
std::size_t decodeAvx2(const char *digits, std::size_t n, RomCell *cells);
void spellWordsAvx2(const RomCell *cells, std::size_t words, char *out);
void spellStride4Avx2(const RomCell *cells, std::size_t groups,
                      std::size_t outStride, char *out, unsigned *sums);
#endif

} // namespace kestro
