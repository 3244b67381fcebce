// The one list of instruction sets the tool is built for: each entry names
// the CPU features it needs and carries the hex module's code and the
// loader's parse loop for that instruction set. The tool picks one entry
// once, for the whole run; every entry gives exactly the plain entry's
// results. A new instruction set is one entry here and its code in a file
// of its own beside each plain one (src/hex/, src/srec/).
#pragma once

#include <cstddef>
#include <span>

#include "hex/hex.hpp"
#include "image/rom_image.hpp"
#include "srec/record.hpp"

namespace kestro {

// Handles, in order, the pieces that start in text[0..starts), each seeing
// up to loaderMaxPiece of the `held` bytes from its start (starts <= held),
// all of them decided by the piece rule (piece_rule.hpp). A piece the
// loop does not take itself goes to handlePiece() with `decode`. Sets
// `done` to the offset past the last piece handled.
using PieceLoop = LineResult (*)(const char *text, std::size_t starts,
                                 std::size_t held, RomImage &rom,
                                 DecodeFunction decode, std::size_t &done);

struct InstructionSet {
  const char *name;

  // True when the running CPU has the features the entry needs beyond the
  // build's target; null when the target has them all.
  bool (*cpuHasFeatures)();

  // The digits of a record's data bytes to cells (DecodeFunction).
  DecodeFunction decode;

  // Spells cells[0..4 * words) as `words` lines of 8 uppercase digits and a
  // line feed, 9 bytes each (rom.dat).
  void (*spellWords)(const RomCell *cells, std::size_t words, char *out);

  // Spells `groups` groups of 16 cells, group g being cells[64g],
  // cells[64g + 4], ..., cells[64g + 60], each as 32 lowercase digits at
  // out + g * outStride (outStride >= 32), and stores the sum of group g's
  // bytes in sums[g] (the lane files). May read all of cells[0..64 * groups).
  void (*spellStride4)(const RomCell *cells, std::size_t groups,
                       std::size_t outStride, char *out, unsigned *sums);

  // The loader's parse loop with this entry's decoding inlined.
  PieceLoop loop;
};

// The entries whose features the running CPU has, in the list's order:
// plain first, the fastest last.
std::span<const InstructionSet> instructionSets();

// The entry the tool runs: the fastest of instructionSets(), chosen at the
// first call.
const InstructionSet &toolInstructionSet();

} // namespace kestro
