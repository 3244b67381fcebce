// The entry of an instruction set, made from its codec: the loader's loop
// and what it inlines, the writers' spelling. Included once, by the set's
// own file, which defines KESTRO_SET_TARGET first (as for srec/loop.hpp):
// the functions made here carry it and have internal linkage.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "isa/instruction_set.hpp"
#include "srec/loop.hpp"

namespace kestro {

// What a codec gives, a class of static functions, each giving exactly
// what the plain codec gives:
//   decode       as DecodeFunction (srec/record.hpp): decodePairs()
//   lineFeeds    bit i set exactly where text[i] is a line feed, for the
//                64 bytes at `text`
//   readHeader   as HeaderFunction (srec/srec_loader.hpp)
//   spellWords   as Spelling's words (output/spelling.hpp)
//   spellStride4 as Spelling's stride4
template <class Codec>
concept SetCodec = requires(const char *text, std::size_t n, RomCell *cells,
                            unsigned addressBytes, int &count,
                            std::int64_t &address, const RomCell *in, char *out,
                            unsigned *sums) {
  { Codec::decode(text, n, cells) } -> std::same_as<std::size_t>;
  { Codec::lineFeeds(text) } -> std::same_as<std::uint64_t>;
  {
    Codec::readHeader(text, addressBytes, count, address)
    } -> std::same_as<bool>;
  { Codec::spellWords(in, n, out) } -> std::same_as<void>;
  { Codec::spellStride4(in, n, n, out, sums) } -> std::same_as<void>;
};

namespace {

template <class Codec> struct SetFunctions {
// The loop runs before any output is opened, so the build's check of the
// frames of the code that runs once they are (CMakeLists.txt) is not for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wframe-larger-than="
  KESTRO_SET_TARGET static PieceOutcome loop(const HeldPieces &pieces,
                                             RomImage &rom, std::size_t &done) {
    return loadPiecesWith<Codec>(pieces, rom, done);
  }
#pragma GCC diagnostic pop
  KESTRO_SET_TARGET static bool readHeader(const char *fields,
                                           unsigned addressBytes, int &count,
                                           std::int64_t &address) {
    return Codec::readHeader(fields, addressBytes, count, address);
  }
  KESTRO_SET_TARGET static void spellWords(const RomCell *cells,
                                           std::size_t words, char *out) {
    Codec::spellWords(cells, words, out);
  }
  KESTRO_SET_TARGET static void spellStride4(const RomCell *cells,
                                             std::size_t groups,
                                             std::size_t outStride, char *out,
                                             unsigned *sums) {
    Codec::spellStride4(cells, groups, outStride, out, sums);
  }
};

// The entry named `name` for `Codec`; `features` and `cpuCanRun` as
// InstructionSet's.
template <class Codec>
constexpr InstructionSet setEntry(const char *name,
                                  std::span<const CpuFeature> features,
                                  bool (*cpuCanRun)()) {
  static_assert(SetCodec<Codec>, "a codec gives what SetCodec lists");
  using F = SetFunctions<Codec>;
  return {name,
          features,
          cpuCanRun,
          {F::loop, exactDecode<Codec>, F::readHeader},
          {F::spellWords, F::spellStride4}};
}

} // namespace
} // namespace kestro
