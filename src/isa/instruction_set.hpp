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

struct InstructionSet {
  const char *name;

  // True when the running CPU has, usable, the features the entry needs
  // beyond the build's target; null when the target has them all.
  bool (*cpuCanRun)();

  LoaderCode loader;
  Spelling spell;
};

// The entries this build has and the running CPU can run, in the list's
// order: plain first, the fastest last. Found at the first call.
std::span<const InstructionSet> instructionSets();

// The entry the tool runs: the last of instructionSets().
const InstructionSet &toolInstructionSet();

} // namespace kestro
