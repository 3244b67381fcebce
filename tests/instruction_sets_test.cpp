// The one list of instruction sets: the entries this build and CPU run,
// built once, and the run of the driver with the entry it is given. The
// entries' code is compared with the plain entry's in hex_test.cpp,
// codec_promises_test.cpp and loader_variants_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "isa/instruction_set.hpp"
#include "isa/x86_cpu.hpp"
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

#if !defined(_WIN32)
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::vector<std::string> namesHere() {
  std::vector<std::string> names;
  for (const InstructionSet &set : instructionSets()) {
    names.emplace_back(set.name);
  }
  return names;
}

// The names the list holds in a process of its own, run with `words`
// before it (an emulator) and `variables` in its environment.
std::vector<std::string> namesInProcess(std::vector<std::string> words,
                                        std::vector<std::string> variables) {
  const ScratchDir dir;
  words.emplace_back(KESTRO_SET_NAMES);
  RunEnvironment environment;
  environment.variables = std::move(variables);
  const RunResult run = runProgram(dir, words, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.signal, 0);
  std::vector<std::string> names;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    names.push_back(line);
  }
  return names;
}

// The sets every CPU of the target runs.
std::vector<std::string> baselineSets() {
#if defined(KESTRO_SIMD) && defined(__SSE2__)
  return {"plain", "sse2"};
#else
  return {"plain"};
#endif
}

// A feature the C library's tunable hides is present but not usable: the
// sets that need it leave the list.
TEST(InstructionSets, ASetNeedsItsFeaturesUsable) {
#if defined(CPU_FEATURE_ACTIVE)
  constexpr bool askTheCLibrary = true;
#else
  constexpr bool askTheCLibrary = false;
#endif
  if (!askTheCLibrary) {
    GTEST_SKIP() << "the CPU checks of this build do not ask the C library";
  }
  if (toolIsEmulated()) {
    GTEST_SKIP() << "the tests run under an emulator";
  }
  ASSERT_EQ(namesInProcess({}, {}), namesHere());
  // Every set beyond the target's baseline needs AVX2.
  EXPECT_EQ(namesInProcess({}, {"GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2"}),
            baselineSets());
}

// On an emulated CPU of 2008 (SSE4.2, no AVX): only the sets of the target's
// baseline, and the tool's run gives the native outputs, without an
// instruction the CPU lacks.
TEST(InstructionSets, AnOldCpuRunsTheBaselineSets) {
#if defined(__x86_64__)
  constexpr bool x86_64 = true;
#else
  constexpr bool x86_64 = false;
#endif
  if (!x86_64) {
    GTEST_SKIP() << "for x86-64 builds";
  }
  if (toolIsEmulated()) {
    GTEST_SKIP() << "the tests run under an emulator";
  }
  if (sanitized) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not map under "
                    "qemu-user";
  }
  const ScratchDir probe;
  if (runProgram(probe, {"qemu-x86_64", "--version"}).status != 0) {
    GTEST_SKIP() << "no qemu-x86_64 (Debian package qemu-user)";
  }
  const std::vector<std::string> old = {"qemu-x86_64", "-cpu", "Nehalem"};
  EXPECT_EQ(namesInProcess(old, {}), baselineSets());
  std::string input;
  for (int address = 0; address < 0x10000; address += 32) {
    char line[80];
    std::snprintf(line, sizeof line,
                  "S123%04X00112233445566778899AABBCCDDEEFF"
                  "0123456789abcdef0123456789ABCDEF00\n",
                  address);
    input += line;
  }
  input += "S9030000FC\n";
  const Outputs native = cleanRunOutputs(input, "-64");
  const ScratchDir dir;
  dir.write("in.s19", input);
  std::vector<std::string> words = old;
  words.emplace_back(KESTRO_BINARY);
  words.emplace_back("in.s19");
  words.emplace_back("-64");
  const RunResult run = runProgram(dir, words);
  ASSERT_EQ(run.signal, 0);
  ASSERT_EQ(run.status, 0) << run.out;
  for (std::size_t i = 0; i < outputNames.size(); ++i) {
    EXPECT_EQ(dir.read(outputNames[i]), native[i]) << outputNames[i];
  }
}
#endif

// Counts the calls of each part of an entry, then does the plain entry's
// work.
struct Calls {
  int loop = 0;
  int words = 0;
  int stride4 = 0;
};
Calls calls;

PieceOutcome countingLoop(const HeldPieces &pieces, RomImage &rom,
                          DecodeFunction decode, std::size_t &done) {
  ++calls.loop;
  return instructionSets().front().loader.loop(pieces, rom, decode, done);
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
      {countingLoop, instructionSets().front().loader.decode},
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
