// The outputs' texts for the tests: rom.dat as the tool's writer spells it
// and as printf spells it, the reference the writer is compared with, and
// a lane file as the lane writer makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/rom_image.hpp"
#include "output/rom_dat.hpp"

namespace kestro::test {

// The size of rom.dat: a line for each word of the image.
inline constexpr std::size_t romDatBytes = romImageBytes / 4 * romDatLineBytes;

// The whole image spelt by the tool's instruction set, as writeRomDat
// writes it part by part.
std::string romDatText(const RomImage &rom);

// The 16384 lines "%02X%02X%02X%02X\n" of the image's words.
std::string printfRomDat(const RomImage &rom);

// Lane `lane`'s file over a ROM of `romSize` bytes, framed and filled as
// writeLaneFiles does, spelt by the tool's instruction set.
std::string laneText(const RomImage &rom, std::uint32_t romSize, int lane);

} // namespace kestro::test
