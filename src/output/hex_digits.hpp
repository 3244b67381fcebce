// Two-digit hexadecimal spellings of every byte value, for the writers.
#pragma once

#include <array>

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

} // namespace kestro
