// Hexadecimal digits in both directions: the digits of S-records to bytes,
// and image bytes to the digits of rom.dat and the lane files.
//
// The bulk operations come in variants, one per instruction set (plain,
// SSE2, AVX2); every variant gives exactly the plain variant's results.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Byte swaps, for loads in a fixed byte order.
inline std::uint64_t swapBytes(std::uint64_t value) {
#if defined(__GNUC__)
  return __builtin_bswap64(value);
#else
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i, value >>= 8) {
    swapped = swapped << 8 | (value & 0xFF);
  }
  return swapped;
#endif
}

inline std::uint32_t swapBytes(std::uint32_t value) {
#if defined(__GNUC__)
  return __builtin_bswap32(value);
#else
  return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) |
         value << 24;
#endif
}

// Value of the 2 * `pairs` digits (1 to 4 pairs) that start the 8 bytes at
// `text`, or -1 when one of them is no digit. All 8 bytes are read and
// handled at once as one 64-bit word: no loop per digit, no table.
inline std::int64_t hexFieldValue(const char *text, unsigned pairs) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = swapBytes(word); // the first byte lowest
  }
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t top = 0x80 * ones;
  // Each byte's low 7 bits; a byte with its top bit set is no digit. Sums
  // of a 7-bit byte and a constant below 0x80 stay inside their byte, so
  // each byte's top bit tells whether it reached the constant's complement.
  const std::uint64_t seven = word & ~top;
  const std::uint64_t digit =
      (seven + (0x80 - '0') * ones) & ~(seven + (0x7F - '9') * ones);
  const std::uint64_t folded = seven | 0x20 * ones; // 'A'..'F' as 'a'..'f'
  const std::uint64_t letter =
      (folded + (0x80 - 'a') * ones) & ~(folded + (0x7F - 'f') * ones) & top;
  const std::uint64_t wanted = pairs >= 4 ? top : top >> (64 - 16 * pairs);
  if (((digit | letter) & ~word & wanted) != wanted) {
    return -1;
  }
  // Nibble values: the low 4 bits, plus 9 for a letter.
  const std::uint64_t nibbles = (seven & 0x0F * ones) + (letter >> 7) * 9;
  // Even byte 2k: the value of pair k; then the pairs side by side.
  std::uint64_t bytes = (nibbles << 4 | nibbles >> 8) & 0x00FF00FF00FF00FF;
  bytes = (bytes | bytes >> 8) & 0x0000FFFF0000FFFF;
  bytes = bytes | bytes >> 16;
  // Pair 0, the lowest byte, is the most significant.
  return swapBytes(static_cast<std::uint32_t>(bytes)) >> (32 - 8 * pairs);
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

  // Spells `groups` groups of 16 cells, group g being cells[64g],
  // cells[64g + 4], ..., cells[64g + 60], each as 32 digits at
  // out + g * outStride (outStride >= 32), and stores the sum of group g's
  // bytes in sums[g]. May read all of cells[0..64 * groups).
  void (*spellStride4)(const RomCell *cells, std::size_t groups,
                       LetterCase letters, std::size_t outStride, char *out,
                       unsigned *sums);
};

// The variants of this build that the running CPU can execute: plain first,
// the fastest last.
std::span<const HexVariant> hexVariants();

// The variant the tool uses, the fastest of hexVariants(), picked at the
// first call.
const HexVariant &hexCodec();

} // namespace kestro
