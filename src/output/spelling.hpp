// The writers' digit work for one instruction set: the bulk spelling of
// image cells as the two outputs lay them out.
#pragma once

#include <cstddef>

#include "image/rom_image.hpp"

namespace kestro {

struct Spelling {
  // Spells cells[0..4 * lines) as `lines` lines, one per word of four
  // cells: 8 uppercase digits and a line feed, 9 bytes each (rom.dat).
  void (*words)(const RomCell *cells, std::size_t lines, char *out);

  // Spells `groups` groups of 16 cells, group g being cells[64g],
  // cells[64g + 4], ..., cells[64g + 60], each as 32 lowercase digits at
  // out + g * outStride (outStride >= 32), and stores the sum of group g's
  // bytes in sums[g] (the lane files). May read all of cells[0..64 * groups).
  void (*stride4)(const RomCell *cells, std::size_t groups,
                  std::size_t outStride, char *out, unsigned *sums);
};

} // namespace kestro
