// Generated inputs and chunk plans for the loader's tests and its fuzzer:
// the sizes at the reader's edges, derived from its blocks, the rule for a
// random plan's sizes, the one writer of S-records, and the random and
// mutated S-record texts that the tests compare with the reference loader.
// No test framework here: the fuzzer and the micro-benchmarks build it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "srec/piece_reader.hpp"

namespace kestro::test {

// Sizes on both sides of each of the reader's edges with `blocks` (a piece
// ± 2, the alignment, the first-read block and the block ± 1) and 1 to 3,
// each once, in that order.
struct EdgeSizes {
  std::array<std::size_t, 17> sizes;
  std::size_t count;
};
EdgeSizes edgeSizes(const ReadBlocks &blocks);

// One size of a random chunk plan from a random word: half the time an edge
// size, else any size up to three pieces.
std::size_t randomPlanSize(std::uint32_t word, const EdgeSizes &edges);

// `count` sizes by randomPlanSize from a generator seeded with `seed`.
std::vector<std::size_t> randomPlan(std::uint32_t seed, std::size_t count,
                                    const ReadBlocks &blocks = toolReadBlocks);

// `line` made `width` bytes long: cut, or filled with `fill`.
std::string padded(std::string_view line, std::size_t width, char fill);

// The one writer of S-records: "S", `kind` (0 to 9), the count, `address`
// in the kind's width, `data`'s bytes and the checksum, in uppercase
// digits unless `lower`; no line end. The count and the checksum are the
// right ones unless given (their low byte is written).
std::string srecord(unsigned kind, std::uint32_t address, std::string_view data,
                    std::optional<unsigned> checksum = std::nullopt,
                    bool lower = false);

// The same without the checksum, for a text that ends the record itself.
std::string
srecordWithoutChecksum(unsigned kind, std::uint32_t address,
                       std::string_view data,
                       std::optional<unsigned> count = std::nullopt);

// S1 records of two bytes at even addresses, checksum 00, 15 bytes a line,
// until the text holds at least `size` bytes: the reader's reads of them
// end where its blocks alone decide.
std::string twoByteRecords(std::size_t size);

// A data record of `kind` (1, 2, 3) with `n` random data bytes at `address`,
// its count as the record says, a checksum digit pair and `end`.
std::string dataRecord(unsigned kind, std::uint32_t address, std::size_t n,
                       std::mt19937 &random, bool lower, std::string_view end);

// An S1 record of one or two bytes, with its line feed.
std::string shortRecord(std::mt19937 &random);

// Random files of records of every kind, some skipped, some broken, some
// past an end record, then mutated (bytes replaced, inserted, deleted, the
// file cut, a stretch doubled): every outcome often.
std::string mutatedFile(std::uint32_t seed);

// Data records as a linker writes them, of random kinds, lengths and
// addresses, until `text` holds `size` bytes.
void appendRecords(std::string &text, std::size_t size, std::mt19937 &random);

// Mostly good records of random shapes (most of 16 or 32 bytes, the runs
// the fast paths take), now and then a line that is something else or
// broken, until `size` bytes.
std::string recordsWithOddLines(std::size_t size, std::mt19937 &random);

// A line that does not end the load, with or without a line feed: a
// record, one padded to near a piece, an S0 line with NULs, CRs and high
// bytes, an S0 line of just over a piece whose rest is a record, a record
// followed by junk.
std::string randomGoodLine(std::mt19937 &random);

// A last line that ends the load or is the end of the file.
std::string randomLastLine(std::mt19937 &random);

// Inputs of a few kilobytes: good lines, then a last line, now and then
// followed by more lines the load must never reach.
std::vector<std::string> generatedTexts(std::uint32_t seed, int count);

} // namespace kestro::test
