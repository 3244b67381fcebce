// The portable codec, built on every target: word-at-a-time line feeds and
// fields, digits pair by pair. The reference the other sets are tested
// against, and the tail code of the vector sets. Internal linkage: each
// file that includes it gets its own copy, compiled for that file's
// instruction set.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hex/hex.hpp"
#include "image/rom_image.hpp"

namespace kestro {
namespace {

// What SetCodec (isa/set_entry.hpp) asks for.
struct PlainCodec {
  static std::size_t decode(const char *digits, std::size_t n, RomCell *cells) {
    return decodePairs(digits, n, cells);
  }

  static std::uint64_t lineFeeds(const char *text) {
    std::uint64_t flags = 0;
    for (std::size_t w = 0; w < 8; ++w) {
      std::uint64_t word = 0;
      std::memcpy(&word, text + 8 * w, sizeof word);
      if constexpr (std::endian::native == std::endian::big) {
        word = swapBytes(word); // the first byte lowest
      }
      constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
      // Top bit of each byte set exactly where the byte is a line feed.
      const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0A;
      const std::uint64_t top = ~(((x & low7) + low7) | x) & ~low7;
      // Bit 8k + 7 to bit k: the products land in distinct bits, no carries.
      flags |= ((top >> 7) * 0x0102040810204080) >> 56 << (8 * w);
    }
    return flags;
  }

  static bool readHeader(const char *fields, unsigned addressBytes, int &count,
                         std::int64_t &address) {
    count = hexPairValue(fields);
    address = hexFieldValue(fields + 2, addressBytes);
    return count >= 0 && address >= 0;
  }

  static void spellWords(const RomCell *cells, std::size_t words, char *out) {
    const HexPairs &pairs = upperHexPairs;
    for (std::size_t word = 0; word < words; ++word) {
      for (std::size_t i = 0; i < 4; ++i) {
        std::memcpy(out + 2 * i, pairs[cells[4 * word + i]].data(), 2);
      }
      out[8] = '\n';
      out += 9;
    }
  }

  static void spellStride4(const RomCell *cells, std::size_t groups,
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
      sums[group] = sum;
    }
  }
};

} // namespace
} // namespace kestro
