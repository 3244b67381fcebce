// The ROM image and the ROM sizes the tool can produce.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestro {

// The loader accepts 16-bit addresses only: the image is the whole 64 KiB
// space, whatever ROM size is selected.
inline constexpr std::size_t romImageBytes = 0x10000;

// One cell per byte address; a cell holds a byte value 0..255. Byte cells
// keep the image at 64 KiB, so loading stores a quarter of what wider cells
// would.
using RomCell = std::uint8_t;
using RomImage = std::array<RomCell, romImageBytes>;

struct SizeOption {
  std::string_view text;
  std::uint32_t romSize;
};

// Searched in this order; an option matches only when it equals the text
// byte for byte ("-04" and "-4 " are no size option).
inline constexpr std::array<SizeOption, 5> sizeOptions{{
    {"-4", 0x1000},
    {"-8", 0x2000},
    {"-16", 0x4000},
    {"-32", 0x8000},
    {"-64", 0x10000},
}};

// The ROM size in bytes that `option` selects, or 0 when it is no size
// option.
constexpr std::uint32_t romSizeForOption(std::string_view option) {
  for (const SizeOption &entry : sizeOptions) {
    if (entry.text == option) {
      return entry.romSize;
    }
  }
  return 0;
}

} // namespace kestro
