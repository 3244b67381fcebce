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

constexpr char cantOpenInput[] = "ERROR:cant open the file.\n";
constexpr char closeError[] = "ERROR:file close error.\n";

// Prints the verdict's message; returns its status. Puts only, not
// printf(), whose own frame is large: a message may come after outputs
// changed, where a small stack must still see the run through.
ExitStatus say(const Verdict &verdict) {
  std::fputs(verdict.text, stdout);
  if (verdict.file != nullptr) {
    std::fputs(verdict.file, stdout);
    std::fputs(".\n", stdout);
  }
  return verdict.status;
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

Verdict verdictOf(RunFailure failure) {
  switch (failure) {
  case RunFailure::sizeOption:
    return {"argument error bye!", nullptr, exitUsage};
  case RunFailure::argumentCount:
    return {usageBanner, nullptr, exitUsage};
  case RunFailure::inputUnopened:
    return {cantOpenInput, nullptr, exitInput};
  case RunFailure::inputUnclosed:
    return {closeError, nullptr, exitInput};
  }
  return {"", nullptr, exitSuccess};
}

Verdict verdictOf(LoadOutcome outcome) {
  switch (outcome) {
  case LoadOutcome::ok:
    break;
  case LoadOutcome::syntaxError:
    return {"ERROR:syntax error in object file.\n", nullptr, exitInput};
  case LoadOutcome::rangeError:
    return {"ERROR:rom address out of range.\n", nullptr, exitInput};
  case LoadOutcome::readError: // such as a directory given as input
    return {cantOpenInput, nullptr, exitInput};
  }
  return {"", nullptr, exitSuccess};
}

Verdict verdictOf(const WriteOutcome &outcome) {
  switch (outcome.failure) {
  case WriteFailure::none:
    break;
  case WriteFailure::open:
    return {"ERROR:cant open ", outcome.file, exitOutput};
  case WriteFailure::writeOrClose:
    return {closeError, nullptr, exitOutput};
  }
  return {"", nullptr, exitSuccess};
}

ExitStatus runKestro(int argc, const char *const *argv,
                     const InstructionSet &set) {
  ignoreWriteSignals();
  // The size option is judged before the argument count, so a bad option
  // wins even among too many arguments.
  std::uint32_t romSize = 0;
  if (argc >= 3) {
    romSize = romSizeForOption(argv[2]);
    if (romSize == 0) {
      return say(verdictOf(RunFailure::sizeOption));
    }
  }
  if (argc != 3) {
    return say(verdictOf(RunFailure::argumentCount));
  }

  // Static, so the run needs only a small stack; cleared here all the same,
  // since a second run in one process must not see the first one's bytes.
  static RomImage rom;
  prefault(rom.data(), rom.size());
  rom.fill(0);

  std::FILE *input = std::fopen(argv[1], "rb");
  if (input == nullptr) {
    return say(verdictOf(RunFailure::inputUnopened));
  }
  // On a load failure the stream is left to process exit: nothing more is
  // done before the run ends.
  const LoadOutcome loaded = loadObjectFile(input, rom, set.loader);
  if (loaded != LoadOutcome::ok) {
    return say(verdictOf(loaded));
  }
  if (std::fclose(input) != 0) {
    return say(verdictOf(RunFailure::inputUnclosed));
  }

  WriteOutcome written = writeRomDat(rom, set.spell);
  if (written.failure == WriteFailure::none) {
    written = writeLaneFiles(rom, romSize, set.spell);
  }
  if (written.failure != WriteFailure::none) {
    return say(verdictOf(written));
  }
  return exitSuccess;
}

} // namespace kestro
