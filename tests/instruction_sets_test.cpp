// The one list of instruction sets: the entries this build and CPU run,
// built once, and the run of the driver with the entry it is given. The
// entries' code is compared with the plain entry's in hex_test.cpp,
// codec_test.cpp and loader_variants_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "isa/instruction_set.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// Guards the comparisons of the entries against a build that silently lost
// its vector code and compares the plain entry with itself.
TEST(InstructionSets, PlainFirstThenEveryOneTheCpuRuns) {
  std::vector<std::string> names;
  for (const InstructionSet &set : instructionSets()) {
    names.emplace_back(set.name);
  }
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "plain");
#if defined(KESTRO_SIMD) && defined(__SSE2__)
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[1], "sse2");
  const bool avx2 =
      std::find(names.begin(), names.end(), "avx2") != names.end();
  EXPECT_EQ(avx2, __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_EQ(names.size(), 1u);
#endif
}

// Found at the first call; a later one gives the same entries in the same
// place, not a list filled again.
TEST(InstructionSets, ListedOnce) {
  const std::span<const InstructionSet> first = instructionSets();
  const std::span<const InstructionSet> again = instructionSets();
  EXPECT_EQ(again.data(), first.data());
  EXPECT_EQ(again.size(), first.size());
  EXPECT_EQ(&toolInstructionSet(), &first.back());
}

// Counts the calls of each part of an entry, then does the plain entry's
// work.
struct Calls {
  int loop = 0;
  int words = 0;
  int stride4 = 0;
};
Calls calls;

LineResult countingLoop(const char *text, std::size_t starts, std::size_t held,
                        RomImage &rom, DecodeFunction decode,
                        std::size_t &done) {
  ++calls.loop;
  return instructionSets().front().load.loop(text, starts, held, rom, decode,
                                             done);
}

void countingWords(const RomCell *cells, std::size_t words, char *out) {
  ++calls.words;
  instructionSets().front().spell.words(cells, words, out);
}

void countingStride4(const RomCell *cells, std::size_t groups,
                     std::size_t outStride, char *out, unsigned *sums) {
  ++calls.stride4;
  instructionSets().front().spell.stride4(cells, groups, outStride, out, sums);
}

// The driver loads and spells with the entry it is given, and only with it.
TEST(InstructionSets, TheRunUsesTheEntryItIsGiven) {
  const InstructionSet counting = {
      "counting",
      nullptr,
      {countingLoop, instructionSets().front().load.decode},
      {countingWords, countingStride4}};
  const ScratchDir dir;
  dir.write("in.s19", "S1050010CDEF00\nS9\n");
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  const char *const argv[] = {"kestro", "in.s19", "-4"};
  calls = {};
  const int status = kestro::runKestro(3, argv, counting);
  std::filesystem::current_path(home);
  ASSERT_EQ(status, exitSuccess);
  EXPECT_GE(calls.loop, 1);
  EXPECT_GE(calls.words, 1);
  EXPECT_GE(calls.stride4, 1);
}

} // namespace
} // namespace kestro::test
