// Lane Intel HEX files.
//
// Lane q (0..7) is the byte sequence whose byte i is image cell 4i + q, for
// i below romSize / 4. Each lane file holds that sequence as data records of
// 16 bytes, then the end-of-file record:
//
//   :10 aaaa 00 dd...dd kk      (written without the blanks, lowercase)
//   :00000001ff
//
//   aaaa  16 * record number, the lane byte offset
//   kk    two's complement of the sum of 0x10, both address bytes and the
//         data bytes, modulo 256 (the standard Intel HEX checksum)
#include "output/lane_hex.hpp"

#include <cstdio>
#include <cstring>

#include "output/hex_digits.hpp"
#include "output/output_file.hpp"

namespace kestro {

std::size_t formatLane(const RomImage &rom, std::uint32_t romSize, int lane,
                       LaneText &text) {
  char *out = text.data();
  const std::size_t records = romSize / 4 / laneRecordData;
  for (std::size_t record = 0; record < records; ++record) {
    const std::size_t address = record * laneRecordData;
    const unsigned high = (address >> 8) & 0xFF;
    const unsigned low = address & 0xFF;
    unsigned sum = laneRecordData + high + low;
    *out++ = ':';
    *out++ = '1';
    *out++ = '0';
    std::memcpy(out, lowerHexPairs[high].data(), 2);
    std::memcpy(out + 2, lowerHexPairs[low].data(), 2);
    *(out + 4) = '0';
    *(out + 5) = '0';
    out += 6;
#if defined(__SSE2__)
    const std::size_t firstCell = 4 * address + static_cast<std::size_t>(lane);
    if (firstCell + 4 * laneRecordData <= romImageBytes) {
      // The record's 16 cells lie 4 apart: the first of each 4-cell load.
      const auto *base = reinterpret_cast<const __m128i *>(&rom[firstCell]);
      __m128i picked[4];
      for (std::size_t g = 0; g < 4; ++g) {
        const __m128i a = _mm_loadu_si128(base + 4 * g);
        const __m128i b = _mm_loadu_si128(base + 4 * g + 1);
        const __m128i c = _mm_loadu_si128(base + 4 * g + 2);
        const __m128i d = _mm_loadu_si128(base + 4 * g + 3);
        picked[g] = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b),
                                       _mm_unpacklo_epi32(c, d));
      }
      const __m128i bytes = cellBytes16(picked);
      const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
      sum += static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                                   _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
      __m128i first;
      __m128i second;
      hexDigits16(bytes, lowerLetterGap, first, second);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), first);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), second);
      out += 2 * laneRecordData;
    } else
#endif
    {
      // Lanes 4..7 of a 64 KB ROM reach past the image for their last byte.
      for (std::size_t j = 0; j < laneRecordData; ++j) {
        const std::uint32_t value = laneByte(rom, lane, address + j);
        sum += value;
        std::memcpy(out, lowerHexPairs[value].data(), 2);
        out += 2;
      }
    }
    std::memcpy(out, lowerHexPairs[(0x100 - (sum & 0xFF)) & 0xFF].data(), 2);
    out[2] = '\n';
    out += 3;
  }
  std::memcpy(out, laneEndRecord, laneEndRecordBytes);
  out += laneEndRecordBytes;
  return static_cast<std::size_t>(out - text.data());
}

bool writeLaneFiles(const RomImage &rom, std::uint32_t romSize) {
  // "codeX.hex": the X becomes the lane digit.
  std::array<char, 80> filename{};
  std::memcpy(filename.data(), "codeX.hex", sizeof "codeX.hex");
  // Static, like the rom.dat text: the run needs only a small stack.
  static LaneText text;
  for (int lane = 0; lane < laneCount; ++lane) {
    filename[4] = static_cast<char>('0' + lane);
    const std::size_t size = formatLane(rom, romSize, lane, text);
    std::FILE *file = openOutput(filename.data());
    if (file == nullptr) {
      std::printf("ERROR:cant open %s.\n", filename.data());
      return false;
    }
    if (!writeAndClose(file, text.data(), size)) {
      std::fputs("ERROR:file close error.\n", stdout);
      return false;
    }
  }
  return true;
}

} // namespace kestro
