#include "rom_texts.hpp"

#include <cstdio>

#include "isa/instruction_set.hpp"
#include "output/rom_dat.hpp"

namespace kestro::test {

std::string romDatText(const RomImage &rom) {
  std::string text(romDatBytes, '\0');
  formatRomDatWords(rom, 0, romImageBytes / 4, text.data(),
                    toolInstructionSet().spell);
  return text;
}

std::string printfRomDat(const RomImage &rom) {
  std::string text;
  text.reserve(romDatBytes);
  for (std::size_t word = 0; word < rom.size(); word += 4) {
    char line[16];
    std::snprintf(line, sizeof line, "%02X%02X%02X%02X\n", rom[word],
                  rom[word + 1], rom[word + 2], rom[word + 3]);
    text += line;
  }
  return text;
}

} // namespace kestro::test
