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

#include "hex/hex.hpp"
#include "image/scratch.hpp"
#include "output/output_file.hpp"

namespace kestro {

std::size_t formatLane(const RomImage &rom, std::uint32_t romSize, int lane,
                       LaneText &text) {
  const HexVariant &hex = hexCodec();
  char *out = text.data();
  const std::size_t records = romSize / 4 / laneRecordData;
  for (std::size_t record = 0; record < records; ++record) {
    const std::size_t address = record * laneRecordData;
    const unsigned high = (address >> 8) & 0xFF;
    const unsigned low = address & 0xFF;
    *out++ = ':';
    *out++ = '1';
    *out++ = '0';
    std::memcpy(out, lowerHexPairs[high].data(), 2);
    std::memcpy(out + 2, lowerHexPairs[low].data(), 2);
    *(out + 4) = '0';
    *(out + 5) = '0';
    out += 6;
    // The record's 16 bytes are every fourth cell of the 64 from here.
    const std::size_t firstCell = 4 * address + static_cast<std::size_t>(lane);
    unsigned sum = laneRecordData + high + low;
    if (romImageBytes - firstCell >= 4 * laneRecordData) {
      sum += hex.spellStride4(&rom[firstCell], LetterCase::lower, out);
    } else {
      // Lanes 4..7 of a 64 KB ROM reach past the image for their last
      // byte, which reads as 0.
      std::array<RomCell, 4 * laneRecordData> cells{};
      for (std::size_t j = 0; j < laneRecordData; ++j) {
        cells[4 * j] = laneByte(rom, lane, address + j);
      }
      sum += hex.spellStride4(cells.data(), LetterCase::lower, out);
    }
    out += 2 * laneRecordData;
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
  // In the scratch buffer, like the rom.dat text: the run needs only a
  // small stack.
  auto &text = scratchAs<LaneText>();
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
