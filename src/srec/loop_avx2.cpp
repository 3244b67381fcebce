// The loader's AVX2 loop: the parse loop with the AVX2 decoding inlined.
// Compiled for any x86 CPU and picked at run time, like the hex module's
// AVX2 variant.
#include "srec/loops.hpp"

#include "hex/hex_avx2.hpp"

#if defined(KESTRO_HEX_AVX2)
#define KESTRO_LOOP_TARGET KESTRO_AVX2
#include "srec/loop.hpp"

namespace kestro {
namespace {

struct Avx2Codec {
  KESTRO_AVX2 KESTRO_INLINE static std::size_t
  decode(const char *digits, std::size_t n, RomCell *cells) {
    // The runs objcopy and srec_cat write, in straight code; a bad digit
    // is found again pair by pair, which stores the bytes before it.
    if (n == 16) {
      __m256i shared = _mm256_set1_epi8(-1);
      const __m256i pairs = decodePairs16(digits, shared);
      if (!allDigits(shared)) {
        return decodePairs(digits, n, cells);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i *>(cells),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(
                           _mm256_packus_epi16(pairs, pairs), 0x08)));
      return n;
    }
    if (n == 32) {
      return decode32(cells, digits, 0) ? n : decodePairs(digits, n, cells);
    }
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
  // readHeaderPlain from one 16-byte load: the 8 pairs at `fields` decoded
  // as decodePairs16 does, the count and address taken from their bytes.
  KESTRO_AVX2 KESTRO_INLINE static bool readHeader(const char *fields,
                                                   unsigned addressBytes,
                                                   int &count,
                                                   std::int64_t &address) {
    const __m128i byHigh =
        _mm_setr_epi8(0, 0, 0, 0x10, 0x09, 0, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i byLow =
        _mm_setr_epi8(0x10, 0x19, 0x19, 0x19, 0x19, 0x19, 0x19, 0x10, 0x10,
                      0x10, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i c =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(fields));
    const __m128i low = _mm_and_si128(c, nibble);
    const __m128i highClass =
        _mm_shuffle_epi8(byHigh, _mm_and_si128(_mm_srli_epi16(c, 4), nibble));
    const __m128i shared =
        _mm_and_si128(highClass, _mm_shuffle_epi8(byLow, low));
    // A flag per byte that is no digit; the count's 2 and the address's.
    const auto bad = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(shared, _mm_setzero_si128())));
    if ((bad & ((4u << (2 * addressBytes)) - 1)) != 0) {
      return false;
    }
    const __m128i value =
        _mm_add_epi8(low, _mm_and_si128(highClass, _mm_set1_epi8(0x09)));
    const __m128i pairs = _mm_maddubs_epi16(value, _mm_set1_epi16(0x0110));
    std::uint64_t bytes = 0; // the count, then the address, high byte first
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&bytes),
                     _mm_packus_epi16(pairs, pairs));
    count = static_cast<int>(bytes & 0xFF);
    address =
        static_cast<std::int64_t>(swapBytes(bytes) >> (56 - 8 * addressBytes) &
                                  (0xFFFFFFFFu >> (32 - 8 * addressBytes)));
    return true;
  }
};

} // namespace

KESTRO_AVX2 LineResult loadPiecesAvx2(const char *text, std::size_t starts,
                                      std::size_t held, RomImage &rom,
                                      DecodeFunction decode,
                                      std::size_t &done) {
  return loadPiecesWith<Avx2Codec>(text, starts, held, rom, decode, done);
}

} // namespace kestro
#endif
