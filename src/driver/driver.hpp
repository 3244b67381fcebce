// The run sequence of the command line: arguments, load, outputs, status.
// The one place that speaks: the loader and the writers return what came
// of them, and only the driver turns it into a message and a status.
#pragma once

#include "output/output_file.hpp"
#include "srec/srec_loader.hpp"

namespace kestro {

// Exit statuses of a run.
enum ExitStatus : int {
  exitSuccess = 0,
  exitUsage = 1,  // wrong argument count or unknown size option
  exitInput = 2,  // input unreadable, malformed or out of range
  exitOutput = 4, // an output file could not be created or written
};

// The driver's own failures, before the load and after it.
enum class RunFailure : unsigned char {
  sizeOption,    // the second argument is no size option
  argumentCount, // not exactly two arguments
  inputUnopened, // the input file cannot be opened
  inputUnclosed, // the input file's close failed
};

// What an outcome makes the run print on standard output and the status
// it ends with: `text`, then, when `file` is set, that name and ".\n".
// Nothing printed and exitSuccess: the run goes on.
struct Verdict {
  const char *text;
  const char *file;
  ExitStatus status;
};

Verdict verdictOf(RunFailure failure);
Verdict verdictOf(LoadOutcome outcome);
Verdict verdictOf(const WriteOutcome &outcome);

// Runs one conversion for `argv[1]` (input file) and `argv[2]` (size
// option), printing every message on standard output; returns the exit
// status.
ExitStatus runKestro(int argc, const char *const *argv);

} // namespace kestro
