// The loader's input from a C stream: through its descriptor where it has
// one, else through fread().
#pragma once

#include <cstdio>

#include "srec/piece_reader.hpp"

namespace kestro {

// A ByteSource reading `in` from its current position. With a descriptor,
// plain read() calls, which return as soon as a pipe has data (a producer
// that keeps its end open after the end record does not stall the load),
// retried on EINTR, up to the end the file has when each block is read.
ByteSource streamSource(std::FILE *in);

} // namespace kestro
