#include "driver/driver.hpp"

#include <cstdio>

#if !defined(_WIN32)
#include <csignal>
#endif

#include "image/prefault.hpp"
#include "image/rom_image.hpp"
#include "output/lane_hex.hpp"
#include "output/rom_dat.hpp"
#include "srec/srec_loader.hpp"

namespace kestro {
namespace {

constexpr char usageBanner[] =
    "\n"
    "====================================\n"
    "==== Generate ROM from S-Format to code0.hex code1.hex.... code7.hex\n"
    "====================================\n"
    "[Command Usage]\n"
    "    kestro [filename] -x where x[KB] ROM ex1. -4 4KB(512x8) ex2. -16 "
    "16KB(2Kx8)\n"
    "\n"
    "\n";

int fail(const char *message, int status) {
  std::fputs(message, stdout);
  return status;
}

// A write past the file size limit or into a pipe without a reader would
// kill the run by a signal; ignored, it fails as a write and the run ends
// with its message and status instead.
void ignoreWriteSignals() {
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace

int runKestro(int argc, const char *const *argv, const InstructionSet &set) {
  ignoreWriteSignals();
  // The size option is judged before the argument count, so a bad option
  // wins even among too many arguments.
  std::uint32_t romSize = 0;
  if (argc >= 3) {
    romSize = romSizeForOption(argv[2]);
    if (romSize == 0) {
      return fail("argument error bye!", exitUsage);
    }
  }
  if (argc != 3) {
    return fail(usageBanner, exitUsage);
  }

  // Static, so the run needs only a small stack; cleared here all the same,
  // since a second run in one process must not see the first one's bytes.
  static RomImage rom;
  prefault(rom.data(), rom.size());
  rom.fill(0);

  std::FILE *input = std::fopen(argv[1], "rb");
  if (input == nullptr) {
    return fail("ERROR:cant open the file.\n", exitInput);
  }
  // On a load failure the stream is left to process exit: nothing more is
  // done before the run ends.
  switch (loadObjectFile(input, rom, set.load)) {
  case loadOk:
    break;
  case loadSyntaxError:
    return fail("ERROR:syntax error in object file.\n", exitInput);
  case loadRangeError:
    return fail("ERROR:rom address out of range.\n", exitInput);
  default: // a read error, such as a directory given as input
    return fail("ERROR:cant open the file.\n", exitInput);
  }
  if (std::fclose(input) != 0) {
    return fail("ERROR:file close error.\n", exitInput);
  }

  if (!writeRomDat(rom, set.spell) ||
      !writeLaneFiles(rom, romSize, set.spell)) {
    return exitOutput;
  }
  return exitSuccess;
}

} // namespace kestro
