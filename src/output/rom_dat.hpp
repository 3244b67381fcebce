// Word dump writer: rom.dat.
#pragma once

#include <array>
#include <cstddef>

#include "image/rom_image.hpp"

namespace kestro {

// One line per 32-bit word: eight uppercase digits and a line feed.
inline constexpr std::size_t romDatLineBytes = 9;
inline constexpr std::size_t romDatBytes = romImageBytes / 4 * romDatLineBytes;

using RomDatText = std::array<char, romDatBytes>;

// The full text of rom.dat for `rom`.
void formatRomDat(const RomImage &rom, RomDatText &text);

// Writes rom.dat in the current directory. On failure prints its one
// message and returns false.
bool writeRomDat(const RomImage &rom);

} // namespace kestro
