// rom.dat's whole text for the tests: as the tool's writer spells it, and
// as printf spells it, the reference the writer is compared with.
#pragma once

#include <string>

#include "image/rom_image.hpp"

namespace kestro::test {

// formatRomDatWords over the whole image, as writeRomDat writes it.
std::string romDatText(const RomImage &rom);

// The 16384 lines "%02X%02X%02X%02X\n" of the image's words.
std::string printfRomDat(const RomImage &rom);

} // namespace kestro::test
