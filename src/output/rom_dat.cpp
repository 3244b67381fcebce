// rom.dat: the whole 64 KiB image, one 32-bit word per line.
//
//   line w:  RRSSTTUU\n    RR = cell 4w, SS = 4w+1, TT = 4w+2, UU = 4w+3
//
// Uppercase digits, the lowest address first, 16384 lines, LF endings.
#include "output/rom_dat.hpp"

#include <cstdio>

#include "output/hex_digits.hpp"
#include "output/output_file.hpp"

namespace kestro {

void formatRomDat(const RomImage &rom, RomDatText &text) {
  char *out = text.data();
  std::size_t word = 0;
#if defined(__SSE2__)
  // Four lines per step, from 16 cells.
  for (; word + 16 <= romImageBytes; word += 16) {
    const __m128i cells[4] = {
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(&rom[word])),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(&rom[word + 4])),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(&rom[word + 8])),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(&rom[word + 12]))};
    __m128i first;
    __m128i second;
    hexDigits16(cellBytes16(cells), upperLetterGap, first, second);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), first);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 9),
                     _mm_unpackhi_epi64(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 18), second);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 27),
                     _mm_unpackhi_epi64(second, second));
    out[8] = out[17] = out[26] = out[35] = '\n';
    out += 4 * romDatLineBytes;
  }
#endif
  for (; word < romImageBytes; word += 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      const auto &pair = upperHexPairs[rom[word + i] & 0xFF];
      *out++ = pair[0];
      *out++ = pair[1];
    }
    *out++ = '\n';
  }
}

bool writeRomDat(const RomImage &rom) {
  RomDatText text;
  formatRomDat(rom, text);
  std::FILE *file = std::fopen("rom.dat", "wb");
  if (file == nullptr) {
    std::fputs("ERROR:cant open rom.dat.\n", stdout);
    return false;
  }
  if (!writeAndClose(file, text.data(), text.size())) {
    std::fputs("ERROR:file close error.\n", stdout);
    return false;
  }
  return true;
}

} // namespace kestro
