// Opening and writing an output file.
#pragma once

#include <cstddef>

namespace kestro {

// How a writer's file failed; the driver says what each one means.
enum class WriteFailure : unsigned char {
  none,
  open,         // the file could not be created or emptied
  writeOrClose, // a byte did not reach the file, or the close failed
};

// What a writer came to: its first failure and the file it failed on (a
// name with static storage). WriteOutcome{}: every file written.
struct WriteOutcome {
  WriteFailure failure = WriteFailure::none;
  const char *file = nullptr;
};

// Opens `name` for writing in binary mode, creating it or emptying it, and
// following links. Never waits: a FIFO without a reader fails to open
// instead of stalling the run. Returns the descriptor, or -1 on failure.
int openOutput(const char *name);

// Writes all `size` bytes to `fd`, through partial writes and interrupted
// ones. False when a byte did not reach the file.
bool writeAll(int fd, const char *bytes, std::size_t size);

// Closes `fd`; false when the close failed, which on some file systems is
// the first report of a write that did not reach the disk.
bool closeOutput(int fd);

// Writes `size` bytes to `fd` and closes it, always. False when any byte
// did not reach the file or the close failed, so a truncated output is
// never taken for success.
bool writeAndClose(int fd, const char *bytes, std::size_t size);

} // namespace kestro
