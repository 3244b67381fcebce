#include "hex/instruction_sets.hpp"

#include <iterator>

#include "hex/hex_variants.hpp"
#include "srec/loops.hpp"

namespace kestro {
namespace {

// Slowest first: the tool runs the last one the CPU can execute.
constexpr InstructionSet built[] = {
    {"plain", nullptr, decodePlain, spellWordsPlain, spellStride4Plain,
     loadPiecesPlain},
#if defined(KESTRO_HEX_SSE2)
    {"sse2", nullptr, decodeSse2, spellWordsSse2, spellStride4Sse2,
     loadPiecesSse2},
#endif
#if defined(KESTRO_HEX_AVX2)
    {"avx2", cpuHasAvx2, decodeAvx2, spellWordsAvx2, spellStride4Avx2,
     loadPiecesAvx2},
#endif
};

// Plain arrays filled at the first call: no guarded static, which would
// pull in the C++ runtime's locking. The tool has one thread.
InstructionSet runnable[std::size(built)];
std::size_t runnableCount = 0;

} // namespace

std::span<const InstructionSet> instructionSets() {
  if (runnableCount == 0) {
    for (const InstructionSet &set : built) {
      if (set.cpuHasFeatures == nullptr || set.cpuHasFeatures()) {
        runnable[runnableCount++] = set;
      }
    }
  }
  return {runnable, runnableCount};
}

const InstructionSet &toolInstructionSet() { return instructionSets().back(); }

} // namespace kestro
