// Hexadecimal digits in both directions: the digits of S-records to bytes,
// and image bytes to the digits of rom.dat and the lane files.
//
// The bulk operations come in variants, one per instruction set (plain,
// SSE2, AVX2); every variant gives exactly the plain variant's results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/rom_image.hpp"

namespace kestro {

// Value of each byte as a hexadecimal digit, or -1. Bytes of 0x80 and above
// are no digits, as in the C locale.
inline constexpr std::array<std::int8_t, 256> hexDigitValues = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = -1;
  }
  for (int c = '0'; c <= '9'; ++c) {
    table[c] = static_cast<std::int8_t>(c - '0');
  }
  for (int c = 'a'; c <= 'f'; ++c) {
    table[c] = static_cast<std::int8_t>(c - 'a' + 10);
    table[c - 'a' + 'A'] = static_cast<std::int8_t>(c - 'a' + 10);
  }
  return table;
}();

constexpr int hexDigitValue(char c) {
  return hexDigitValues[static_cast<unsigned char>(c)];
}

// Value of the byte spelt by the two digits at `digits`, or -1.
constexpr int hexPairValue(const char *digits) {
  const int high = hexDigitValue(digits[0]);
  const int low = hexDigitValue(digits[1]);
  return (high | low) < 0 ? -1 : high << 4 | low;
}

// Two-digit spellings of every byte value.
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

enum class LetterCase { upper, lower };

// One variant of the bulk operations.
struct HexVariant {
  const char *name;

  // Stores the bytes spelt by the 2n digits at `digits` into cells[0..n),
  // in order, up to the first pair that is not two digits; returns how many
  // were stored (n when every pair was good). Reads no digit past 2n and
  // leaves the cells from the first bad pair on untouched.
  std::size_t (*decode)(const char *digits, std::size_t n, RomCell *cells);

  // Spells cells[0..4 * words) as `words` lines of 8 digits and a line
  // feed, 9 bytes each.
  void (*spellWords)(const RomCell *cells, std::size_t words,
                     LetterCase letters, char *out);

  // Spells the 16 cells cells[0], cells[4], ..., cells[60] as 32 digits and
  // returns the sum of their bytes. May read all of cells[0..64).
  unsigned (*spellStride4)(const RomCell *cells, LetterCase letters, char *out);
};

// The variants of this build that the running CPU can execute: plain first,
// the fastest last.
std::span<const HexVariant> hexVariants();

// The variant the tool uses, the fastest of hexVariants(), picked at the
// first call.
const HexVariant &hexCodec();

} // namespace kestro
