// Opening and writing an output file.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kestro {

// Opens `name` for writing in binary mode, creating it or emptying it, and
// following links. Never waits: a FIFO without a reader fails to open
// instead of stalling the run. Null on failure.
std::FILE *openOutput(const char *name);

// Writes `size` bytes to `file` and closes it, always. False when any byte
// did not reach the file or the close failed, so a truncated output is
// never taken for success.
bool writeAndClose(std::FILE *file, const char *bytes, std::size_t size);

} // namespace kestro
