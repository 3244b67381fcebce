// The run sequence of the command line: arguments, load, outputs, status.
#pragma once

#include "isa/instruction_set.hpp"

namespace kestro {

// Exit statuses of a run.
enum ExitStatus : int {
  exitSuccess = 0,
  exitUsage = 1,  // wrong argument count or unknown size option
  exitInput = 2,  // input unreadable, malformed or out of range
  exitOutput = 4, // an output file could not be created or written
};

// Runs one conversion for `argv[1]` (input file) and `argv[2]` (size
// option), loading and spelling with `set`, printing every message on
// standard output; returns the exit status.
int runKestro(int argc, const char *const *argv, const InstructionSet &set);

} // namespace kestro
