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

#include <cstring>

#include "hex/hex.hpp"
#include "image/scratch.hpp"
#include "output/output_file.hpp"

namespace kestro {

namespace {

constexpr std::size_t cellsPerRecord = 4 * laneRecordData;
// ":10" aaaa "00", then the data digits, then the checksum digits.
constexpr std::size_t dataOffset = 9;
constexpr std::size_t checksumOffset = dataOffset + 2 * laneRecordData;

// "codeX.hex", the X the lane's digit: static, for the outcome to name.
constexpr char laneNamePattern[] = "codeX.hex";
using LaneFileName = std::array<char, sizeof laneNamePattern>;
constexpr std::array<LaneFileName, laneCount> laneFileNames = [] {
  std::array<LaneFileName, laneCount> names{};
  for (std::size_t lane = 0; lane < names.size(); ++lane) {
    auto &name = names[lane];
    for (std::size_t i = 0; i < name.size(); ++i) {
      name[i] = laneNamePattern[i];
    }
    name[4] = static_cast<char>('0' + lane);
  }
  return names;
}();

// The run's lane text and sums, in the scratch buffer: off the stack, so
// that the run needs only a small one.
struct LaneScratch {
  LaneText text;
  LaneSums sums;
};

} // namespace

std::size_t frameLane(std::uint32_t romSize, LaneText &text) {
  const std::size_t records = laneRecords(romSize);
  char *out = text.data();
  for (std::size_t record = 0; record < records; ++record) {
    const std::size_t address = record * laneRecordData;
    out[0] = ':';
    out[1] = '1';
    out[2] = '0';
    std::memcpy(out + 3, lowerHexPairs[(address >> 8) & 0xFF].data(), 2);
    std::memcpy(out + 5, lowerHexPairs[address & 0xFF].data(), 2);
    out[7] = '0';
    out[8] = '0';
    out[laneRecordBytes - 1] = '\n';
    out += laneRecordBytes;
  }
  std::memcpy(out, laneEndRecord, laneEndRecordBytes);
  out += laneEndRecordBytes;
  return static_cast<std::size_t>(out - text.data());
}

void fillLane(const RomImage &rom, std::uint32_t romSize, int lane,
              LaneText &text, LaneSums &sums, const Spelling &spell) {
  const std::size_t records = laneRecords(romSize);
  // Record k's 16 bytes are every fourth cell of the 64 from cell
  // 64k + lane: all records' digits in one call, but for the records whose
  // 64 cells do not all lie in the image (the last one of lanes 1..7 of a
  // 64 KB ROM).
  const auto firstCell = static_cast<std::size_t>(lane);
  std::size_t inImage = records;
  if (inImage > 0 &&
      romImageBytes - (cellsPerRecord * (inImage - 1) + firstCell) <
          cellsPerRecord) {
    --inImage;
  }
  spell.stride4(&rom[firstCell], inImage, laneRecordBytes,
                text.data() + dataOffset, sums.data());
  if (inImage < records) {
    // The record's 16 bytes copied out through laneByte(): those of lanes
    // 1..3 lie in the image (only the cells the spelling may read beyond
    // them do not), the last byte of lanes 4..7 past it, which reads as 0.
    const std::size_t address = inImage * laneRecordData;
    std::array<RomCell, cellsPerRecord> cells{};
    for (std::size_t j = 0; j < laneRecordData; ++j) {
      cells[4 * j] = laneByte(rom, lane, address + j);
    }
    spell.stride4(cells.data(), 1, laneRecordBytes,
                  text.data() + inImage * laneRecordBytes + dataOffset,
                  &sums[inImage]);
  }
  char *out = text.data() + checksumOffset;
  for (std::size_t record = 0; record < records;
       ++record, out += laneRecordBytes) {
    const std::size_t address = record * laneRecordData;
    const unsigned sum = laneRecordData + ((address >> 8) & 0xFF) +
                         (address & 0xFF) + sums[record];
    std::memcpy(out, lowerHexPairs[(0x100 - (sum & 0xFF)) & 0xFF].data(), 2);
  }
}

WriteOutcome writeLaneFiles(const RomImage &rom, std::uint32_t romSize,
                            const Spelling &spell) {
  auto &work = scratchAs<LaneScratch>();
  // Every lane shares the framing: made once, then each lane's digits.
  const std::size_t size = frameLane(romSize, work.text);
  for (int lane = 0; lane < laneCount; ++lane) {
    const char *name = laneFileNames[static_cast<std::size_t>(lane)].data();
    fillLane(rom, romSize, lane, work.text, work.sums, spell);
    const int fd = openOutput(name);
    if (fd < 0) {
      return {WriteFailure::open, name};
    }
    if (!writeAndClose(fd, work.text.data(), size)) {
      return {WriteFailure::writeOrClose, name};
    }
  }
  return {};
}

} // namespace kestro
