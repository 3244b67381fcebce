// Word dump writer: rom.dat.
#pragma once

#include <array>
#include <cstddef>

#include "image/rom_image.hpp"
#include "output/output_file.hpp"
#include "output/spelling.hpp"

namespace kestro {

// One line per 32-bit word: eight uppercase digits and a line feed.
inline constexpr std::size_t romDatLineBytes = 9;

// rom.dat goes out in parts of this many words: four writes, and a
// quarter of the pages that the whole text would map in.
inline constexpr std::size_t romDatPartWords = 4096;
static_assert(romImageBytes / 4 % romDatPartWords == 0);

using RomDatPart = std::array<char, romDatPartWords * romDatLineBytes>;

inline constexpr char romDatName[] = "rom.dat";

// Writes rom.dat in the current directory, spelt by `spell`. Prints
// nothing.
WriteOutcome writeRomDat(const RomImage &rom, const Spelling &spell);

} // namespace kestro
