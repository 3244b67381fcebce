// The one place that knows which variants exist and picks one.
#include <iterator>

#include "hex/hex_variants.hpp"

namespace kestro {
namespace {

// Each variant needs the CPU features of those before it, so the CPU runs
// a prefix of this table.
constexpr HexVariant variants[] = {
    {"plain", decodePlain, spellWordsPlain, spellStride4Plain},
#if defined(KESTRO_HEX_SSE2)
    {"sse2", decodeSse2, spellWordsSse2, spellStride4Sse2},
#endif
#if defined(KESTRO_HEX_AVX2)
    {"avx2", decodeAvx2, spellWordsAvx2, spellStride4Avx2},
#endif
};

// A plain pointer set at the first call: no guarded static, which would
// pull in the C++ runtime's locking. The tool has one thread.
const HexVariant *chosen = nullptr;

} // namespace

std::span<const HexVariant> hexVariants() {
  return {variants, runnableVariants(std::size(variants))};
}

const HexVariant &hexCodec() {
  if (chosen == nullptr) {
    chosen = &hexVariants().back();
  }
  return *chosen;
}

} // namespace kestro
