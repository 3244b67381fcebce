// A second, deliberately plain S-record loader, written step by step after
// the loading rules (fgets into a 1000-character line, fields copied at fixed
// positions, per-byte checks in their order). It shares no code with the
// tool's loader, so tests and the fuzzer can compare the two on any input.
#pragma once

#include <cstdio>

#include "image/rom_image.hpp"
#include "srec/srec_loader.hpp"

namespace kestro::test {

// Same contract as kestro::loadObjectFile: loaded, syntax error or address
// out of range. A read error ends the input like the end of file.
LoadOutcome referenceLoad(std::FILE *in, RomImage &rom);

} // namespace kestro::test
