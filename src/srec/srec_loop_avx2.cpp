// The loader's AVX2 loop: the parse loop with the AVX2 decoding inlined.
// Compiled for any x86 CPU and picked at run time, like the hex module's
// AVX2 variant.
#include "hex/hex_avx2.hpp"

#if defined(KESTRO_HEX_AVX2)
#define KESTRO_LOOP_TARGET KESTRO_AVX2
#include "srec/srec_loop.hpp"

namespace kestro {
namespace {

struct Avx2Codec {
  KESTRO_AVX2 KESTRO_INLINE static std::size_t
  decode(const char *digits, std::size_t n, RomCell *cells) {
    return decodeRunAvx2(digits, n, cells);
  }
  KESTRO_AVX2 KESTRO_INLINE static std::uint64_t lineFeeds(const char *text) {
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const auto *in = reinterpret_cast<const __m256i *>(text);
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(in), lineFeed)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(in + 1), lineFeed)));
    return std::uint64_t{high} << 32 | low;
  }
  static constexpr DecodeFunction outOfLine = decodeAvx2;
};

} // namespace

KESTRO_AVX2 LineResult loadPiecesAvx2(const char *text, std::size_t starts,
                                      std::size_t available, RomImage &rom,
                                      std::size_t &done) {
  return loadPiecesWith<Avx2Codec>(text, starts, available, rom, done);
}

} // namespace kestro
#endif
