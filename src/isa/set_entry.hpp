// The entry of an instruction set, made from its codec: the loader's loop
// and the exact path's decoding (the codec's decode, lineFeeds and
// readHeader, as srec/loop.hpp describes them), the writers' spelling (its
// spellWords and spellStride4, as Spelling's words and stride4 in
// output/spelling.hpp). Included once, by the set's own file, which defines
// KESTRO_SET_TARGET first (as for srec/loop.hpp): the functions made here
// carry it and have internal linkage.
#pragma once

#include <cstddef>

#include "isa/instruction_set.hpp"
#include "srec/loop.hpp"

namespace kestro {
namespace {

template <class Codec> struct SetFunctions {
  KESTRO_SET_TARGET static std::size_t decode(const char *digits, std::size_t n,
                                              RomCell *cells) {
    return Codec::decode(digits, n, cells);
  }
// The loop runs before any output is opened, so the build's check of the
// frames of the code that runs once they are (CMakeLists.txt) is not for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wframe-larger-than="
  KESTRO_SET_TARGET static PieceOutcome loop(const HeldPieces &pieces,
                                             RomImage &rom,
                                             DecodeFunction exact,
                                             std::size_t &done) {
    return loadPiecesWith<Codec>(pieces, rom, exact, done);
  }
#pragma GCC diagnostic pop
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

// The entry named `name` for `Codec`; `cpuCanRun` as InstructionSet's.
template <class Codec>
constexpr InstructionSet setEntry(const char *name, bool (*cpuCanRun)()) {
  using F = SetFunctions<Codec>;
  return {
      name, cpuCanRun, {F::loop, F::decode}, {F::spellWords, F::spellStride4}};
}

} // namespace
} // namespace kestro
