// rom.dat: the whole 64 KiB image, one 32-bit word per line.
//
//   line w:  RRSSTTUU\n    RR = cell 4w, SS = 4w+1, TT = 4w+2, UU = 4w+3
//
// Uppercase digits, the lowest address first, 16384 lines, LF endings.
#include "output/rom_dat.hpp"

#include <cstdio>

#include "hex/hex.hpp"
#include "image/scratch.hpp"
#include "output/output_file.hpp"

namespace kestro {

void formatRomDat(const RomImage &rom, RomDatText &text) {
  hexCodec().spellWords(rom.data(), romImageBytes / 4, LetterCase::upper,
                        text.data());
}

bool writeRomDat(const RomImage &rom) {
  // 144 KiB, in the scratch buffer: the run needs only a small stack.
  auto &text = scratchAs<RomDatText>();
  formatRomDat(rom, text);
  std::FILE *file = openOutput("rom.dat");
  if (file == nullptr) {
    std::fputs("ERROR:cant open rom.dat.\n", stdout);
    return false;
  }
  if (!writeAndClose(file, text.data(), text.size())) {
    std::fputs("ERROR:file close error.\n", stdout);
    return false;
  }
  return true;
}

} // namespace kestro
