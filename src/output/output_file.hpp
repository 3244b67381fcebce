// Writing a finished output text in one go.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kestro {

// Writes `size` bytes to `file` and closes it, always. False when any byte
// did not reach the file or the close failed, so a truncated output is
// never taken for success.
bool writeAndClose(std::FILE *file, const char *bytes, std::size_t size);

} // namespace kestro
