// The loader's SSE2 loop: line feeds flagged 16 bytes per compare, the
// SSE2 decoding inlined.
#include "srec/loops.hpp"

#if defined(KESTRO_HEX_SSE2)
#include "hex/hex_x86.hpp"

#define KESTRO_LOOP_TARGET
#include "srec/loop.hpp"

namespace kestro {
namespace {

struct Sse2Codec {
  static std::size_t decode(const char *digits, std::size_t n, RomCell *cells) {
    return decodeRunSse2(digits, n, cells);
  }
  static std::uint64_t lineFeeds(const char *text) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    std::uint64_t flags = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Unaligned load: `text` is a piece's start or a multiple of 64 bytes past it, and pieces
      // start at any offset.
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * k));
      const auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
      // Widened to 64 bits before the shift, which goes up to 48. A line feed at text[35] is bit 3
      // of the mask for k = 2 and lands in bit 32 + 3 = 35.
      flags |= std::uint64_t{mask} << (16 * k);
    }
    return flags;
  }
  static bool readHeader(const char *fields, unsigned addressBytes, int &count,
                         std::int64_t &address) {
    // Reads 10 bytes from the third of the piece on, well inside the whole window that
    // parseFields() relies on.
    return readHeaderPlain(fields, addressBytes, count, address);
  }
};

} // namespace

LineResult loadPiecesSse2(const char *text, std::size_t starts,
                          std::size_t held, RomImage &rom,
                          DecodeFunction decode, std::size_t &done) {
  return loadPiecesWith<Sse2Codec>(text, starts, held, rom, decode, done);
}

} // namespace kestro
#endif
