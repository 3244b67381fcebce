// Motorola S-record loader: fills the ROM image from an object file.
#pragma once

#include <cstdio>

#include "hex/instruction_sets.hpp"
#include "image/rom_image.hpp"
#include "srec/piece_reader.hpp"
#include "srec/piece_rule.hpp"
#include "srec/record.hpp"

namespace kestro {

// What a load came to; the driver says what each one means. The first
// three carry the numbers the loading rules give them.
enum LoadOutcome : int {
  loadOk = 0,
  loadSyntaxError = 1,
  loadRangeError = 2,
  // The stream failed before its end; never mistaken for the end of file.
  loadReadError = 3,
};

// Loads from `source` as loadObjectFile loads from a stream: the pieces the
// reader with `blocks` hands on, through the parse loop of `set`.
LoadOutcome loadFromSource(const ByteSource &source, RomImage &rom,
                           const InstructionSet &set = toolInstructionSet(),
                           const ReadBlocks &blocks = toolReadBlocks);

// The instruction set of the last load; null before the first. For the
// test that the tool loads with the one it chose.
const InstructionSet *lastLoadInstructionSet();

// Reads `in` from its current position up to the first end record (S7, S8,
// S9), the end of the file or the first error, storing data bytes of S1, S2
// and S3 records into `rom`. Prints nothing and does not close `in`. Not
// reentrant: its buffers are static.
LoadOutcome loadObjectFile(std::FILE *in, RomImage &rom);

} // namespace kestro
