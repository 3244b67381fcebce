/*
 * Renders a ROM image as text: rom.dat by two routes, the instruction set's speller and snprintf,
 * and a single lane through the speller.
 */
#include "rom_texts.hpp"

#include <cstdio>

#include "isa/instruction_set.hpp"
#include "output/lane_hex.hpp"

namespace kestro::test {

std::string romDatText(const RomImage &rom) {
  std::string text(romDatBytes, '\0');
  toolInstructionSet().spell.words(rom.data(), romImageBytes / 4, text.data());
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

std::string laneText(const RomImage &rom, std::uint32_t romSize, int lane) {
  // Both buffers are shared by all calls, so two threads must not be in here at once; the returned
  // string is a copy.
  static LaneText text;
  static LaneSums sums;
  const std::size_t size = frameLane(romSize, text);
  fillLane(rom, romSize, lane, text, sums, toolInstructionSet().spell);
  return {text.data(), size};
}

} // namespace kestro::test
