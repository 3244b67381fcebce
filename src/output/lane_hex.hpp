// Lane writer: code0.hex ... code7.hex, one Intel HEX file per byte lane.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/rom_image.hpp"
#include "output/output_file.hpp"
#include "output/spelling.hpp"

namespace kestro {

inline constexpr int laneCount = 8;

// Every data record carries 16 bytes: ":10" aaaa "00" 32 digits kk "\n".
inline constexpr std::size_t laneRecordData = 16;
inline constexpr std::size_t laneRecordBytes = 44;
inline constexpr char laneEndRecord[] = ":00000001ff\n";
inline constexpr std::size_t laneEndRecordBytes = sizeof laneEndRecord - 1;

// A 64 KB ROM gives the largest lane file: 1024 records and the end record.
inline constexpr std::size_t laneTextCapacity =
    romImageBytes / 4 / laneRecordData * laneRecordBytes + laneEndRecordBytes;

using LaneText = std::array<char, laneTextCapacity>;

// Byte `index` of lane `lane`: cell 4 * index + lane of `rom`. Lanes 4..7
// thus repeat lanes 0..3 one word further on. Cells past the image, which
// lanes 4..7 reach for their last byte of a 64 KB ROM, read as 0.
constexpr std::uint32_t laneByte(const RomImage &rom, int lane,
                                 std::size_t index) {
  const std::size_t cell = 4 * index + static_cast<std::size_t>(lane);
  return cell < romImageBytes ? rom[cell] & 0xFF : 0;
}

// The data records of each lane file of a ROM of `romSize` bytes.
constexpr std::size_t laneRecords(std::uint32_t romSize) {
  return romSize / 4 / laneRecordData;
}

// Each record's byte sum, from the spelling to the checksums.
using LaneSums = std::array<unsigned, laneRecords(romImageBytes)>;

// What every lane file of `romSize` shares: each record's ":10", address,
// "00" and line feed, and the end record. Returns the file's length.
std::size_t frameLane(std::uint32_t romSize, LaneText &text);

// The data digits and checksums of lane `lane` into a text framed by
// frameLane() for the same `romSize`, spelt by `spell`.
void fillLane(const RomImage &rom, std::uint32_t romSize, int lane,
              LaneText &text, LaneSums &sums, const Spelling &spell);

// Writes code0.hex to code7.hex in the current directory, spelt by
// `spell`, each closed before the next is opened, up to the first failure;
// the files written before it stay. Prints nothing.
WriteOutcome writeLaneFiles(const RomImage &rom, std::uint32_t romSize,
                            const Spelling &spell);

} // namespace kestro
