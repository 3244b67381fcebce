// Hexadecimal digits in both directions, one value or one pair at a time:
// digits to bytes, and bytes to the digits of rom.dat (uppercase) and the
// lane files (lowercase). The bulk work of each instruction set builds on
// these (src/isa/).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Byte swaps, for loads in a fixed byte order. Every compiler the tool
// is built with (g++, clang++) has the builtins.
inline std::uint64_t swapBytes(std::uint64_t value) {
  return __builtin_bswap64(value);
}

inline std::uint32_t swapBytes(std::uint32_t value) {
  return __builtin_bswap32(value);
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

// Stores the bytes spelt by the 2n digits at `digits` into cells[0..n), in
// order, up to the first pair that is not two digits; returns how many were
// stored (n when every pair was good). Reads no digit past 2n and leaves
// the cells from the first bad pair on untouched. Pair by pair: the
// reference every instruction set's decoding gives exactly.
inline std::size_t decodePairs(const char *digits, std::size_t n,
                               std::uint8_t *cells) {
  for (std::size_t i = 0; i < n; ++i) {
    const int value = hexPairValue(digits + 2 * i);
    if (value < 0) {
      return i;
    }
    cells[i] = static_cast<std::uint8_t>(value);
  }
  return n;
}

} // namespace kestro
