// The portable variant, built on every target: the reference the vector
// variants are tested against.
#include <cstring>

#include "hex/hex_variants.hpp"

namespace kestro {

// Stops at the first bad pair and returns its index, with the cells before it already stored; a
// result of n means every pair was good.
std::size_t decodePlain(const char *digits, std::size_t n, RomCell *cells) {
  return decodePairs(digits, n, cells);
}

void spellWordsPlain(const RomCell *cells, std::size_t words, char *out) {
  const HexPairs &pairs = upperHexPairs;
  for (std::size_t word = 0; word < words; ++word) {
    for (std::size_t i = 0; i < 4; ++i) {
      std::memcpy(out + 2 * i, pairs[cells[4 * word + i]].data(), 2);
    }
    out[8] = '\n';
    out += 9;
  }
}

// Writes 32 characters per group and leaves the rest of each outStride untouched, so text framed
// there beforehand survives.
void spellStride4Plain(const RomCell *cells, std::size_t groups,
                       std::size_t outStride, char *out, unsigned *sums) {
  const HexPairs &pairs = lowerHexPairs;
  for (std::size_t group = 0; group < groups;
       ++group, cells += 64, out += outStride) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i) {
      const unsigned value = cells[4 * i];
      sum += value;
      std::memcpy(out + 2 * i, pairs[value].data(), 2);
    }
    // Not reduced modulo 256: 16 cells of 255 give 4080.
    sums[group] = sum;
  }
}

} // namespace kestro
