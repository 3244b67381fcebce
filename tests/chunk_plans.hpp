// The chunk plans (the most each read delivers) and start offsets the
// loader's seam tests read under, and the comparison of loads under them,
// from a file or through a pipe, with the reference loader: outcome and
// every cell. Shared by the loader table's runner and the reader's seam
// tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "srec/piece_reader.hpp"
#include "streams.hpp"

namespace kestro::test {

// Under an emulator each input runs under every fourth plan only, a
// different share for each input.
std::size_t planStride();

// All the room, each edge size of `blocks`, mixed sizes around a piece, a
// page and a block, and random plans.
std::vector<ChunkPlan> chunkPlans(const ReadBlocks &blocks);

// Start offsets into the file: the page placement of the first read moves
// with them.
std::vector<std::size_t> startOffsets(const ReadBlocks &blocks);

struct Input {
  std::string name;
  std::string bytes;
};

// Reports the first few differences only: a broken reader differs under
// most plans.
struct Comparison {
  int failures = 0;
  [[nodiscard]] bool enough() const { return failures >= 5; }
  void check(const Loaded &reference, const Loaded &actual, const Input &input,
             const std::string &how);
};

// Each input from a file under each plan that needs at most 3000 reads for
// it, at start offset 0 and at one other, a different one per plan.
void compareUnderFilePlans(const std::vector<Input> &inputs,
                           const ReadBlocks &blocks);

#if !defined(_WIN32)
// True when the reference loader, reading `bytes` from a stream, asks for
// more after the last one: only then may a load wait for the writer to
// close its end.
bool referenceReadsPastEnd(std::string_view bytes);

// Each input through a pipe under each plan that writes at most 300 chunks
// for it; every other plan keeps the pipe open after its last chunk where
// the end is decided without the close. Reads shorter than a piece take a
// handover between the threads each: with those blocks each input runs
// under every fifth plan only, a different share for each input.
void compareUnderPipePlans(const std::vector<Input> &inputs,
                           const ReadBlocks &blocks);
#endif

} // namespace kestro::test
