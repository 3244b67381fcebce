// rom.dat: the whole 64 KiB image, one 32-bit word per line.
//
//   line w:  RRSSTTUU\n    RR = cell 4w, SS = 4w+1, TT = 4w+2, UU = 4w+3
//
// Uppercase digits, the lowest address first, 16384 lines, LF endings.
#include "output/rom_dat.hpp"

#include "image/scratch.hpp"
#include "output/output_file.hpp"

namespace kestro {

WriteOutcome writeRomDat(const RomImage &rom, const Spelling &spell) {
  // In the scratch buffer: the run needs only a small stack.
  auto &text = scratchAs<RomDatPart>();
  const int fd = openOutput(romDatName);
  if (fd < 0) {
    return {WriteFailure::open, romDatName};
  }
  bool written = true;
  for (std::size_t word = 0; written && word < romImageBytes / 4;
       word += romDatPartWords) {
    spell.words(rom.data() + 4 * word, romDatPartWords, text.data());
    written = writeAll(fd, text.data(), text.size());
  }
  if (!closeOutput(fd) || !written) {
    return {WriteFailure::writeOrClose, romDatName};
  }
  return {};
}

} // namespace kestro
