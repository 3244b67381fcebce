// The instruction sets the tool is built for. Each is one folder here
// (src/isa/<set>/): its codec (codec.hpp: decoding, line-feed flags, header
// reader, spelling), written once and inlined wherever it runs, and one
// file that builds the loader's loop and the writers' spelling from it and
// defines the set's entry. The driver picks one entry for the whole run and
// hands its parts to the loader and the writers; every entry gives exactly
// the plain entry's results.
#pragma once

#include <cstddef>
#include <span>

#include "output/spelling.hpp"
#include "srec/srec_loader.hpp"

namespace kestro {

// A CPU feature an entry needs beyond the build's target: its name in the
// C library's tunable glibc.cpu.hwcaps and in the compiler's target
// attribute.
struct CpuFeature {
  const char *cLibraryName;
  const char *compilerName;
};

struct InstructionSet {
  const char *name;

  // The features the entry needs beyond the build's target, none for a set
  // of the target's baseline.
  std::span<const CpuFeature> features;

  // True when the running CPU has them all, usable; null when there are
  // none.
  bool (*cpuCanRun)();

  LoaderCode loader;
  Spelling spell;
};

// The entries this build has and the running CPU can run, in the list's
// order: plain first, the fastest last. Found at the first call.
std::span<const InstructionSet> instructionSets();

// Every entry this build holds, whether or not the running CPU can run it,
// in the list's order.
std::span<const InstructionSet *const> builtInstructionSets();

// The entry the tool runs: the last of instructionSets().
const InstructionSet &toolInstructionSet();

} // namespace kestro
