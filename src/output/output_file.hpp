// Creating an output file and writing a finished output text in one go.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kestro {

// Opens `name` for writing, creating it when missing, as fopen() with
// `mode` ("w" or "wb") would, but without emptying an existing file: its
// bytes are overwritten in place and writeAndClose() cuts it to length.
// Null when the file cannot be opened.
std::FILE *openOutput(const char *name, const char *mode);

// Writes `size` bytes to `file` and closes it, always. A regular file is
// left holding exactly the bytes written, whatever it held before. False
// when any byte did not reach the file or the close failed, so a truncated
// output is never taken for success.
bool writeAndClose(std::FILE *file, const char *bytes, std::size_t size);

} // namespace kestro
