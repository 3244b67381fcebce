// The one list of instruction sets: the entries this build and CPU run,
// built once, each expected from the features its entry names, and the run
// of the driver with the entry it is given. No set is named here but the
// plain one, so a new set needs no edit. The entries' code is compared with
// the plain entry's in hex_test.cpp, codec_promises_test.cpp and
// loader_variants_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "isa/instruction_set.hpp"
#include "isa/x86_cpu.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

std::vector<std::string> namesHere() {
  std::vector<std::string> names;
  for (const InstructionSet &set : instructionSets()) {
    names.emplace_back(set.name);
  }
  return names;
}

// The names of the sets this build holds whose every feature `usable`
// takes, in the list's order.
template <class Usable> std::vector<std::string> setsWhose(Usable usable) {
  std::vector<std::string> names;
  for (const InstructionSet *set : builtInstructionSets()) {
    if (std::all_of(set->features.begin(), set->features.end(), usable)) {
      names.emplace_back(set->name);
    }
  }
  return names;
}

// The CPU's features as Linux lists them (the "flags" of /proc/cpuinfo,
// the compiler's names with '_' for '.'): empty where there is no such
// file.
std::set<std::string> linuxCpuFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::set<std::string> flags;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      for (std::string word; words >> word;) {
        flags.insert(word);
      }
      break;
    }
  }
  return flags;
}

std::string linuxName(std::string_view compilerName) {
  std::string name(compilerName);
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

// Plain first, as the reference the other entries are compared with, then
// every set this build holds whose features the CPU has (as Linux tells
// them); a set needs features exactly when it has a CPU check. Guards the
// comparisons of the entries against a build that silently lost its
// vector code and compares the plain entry with itself.
TEST(InstructionSets, PlainFirstThenEveryOneTheCpuRuns) {
  const std::span<const InstructionSet *const> built = builtInstructionSets();
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(std::string(built.front()->name), "plain");
  for (const InstructionSet *set : built) {
    EXPECT_EQ(set->features.empty(), set->cpuCanRun == nullptr) << set->name;
  }
  EXPECT_EQ(namesHere().front(), "plain");
  const std::vector<std::string> baseline =
      setsWhose([](const CpuFeature &) { return false; });
  const std::size_t beyond = built.size() - baseline.size();
#if defined(KESTRO_SIMD) && defined(__SSE2__)
  EXPECT_GE(baseline.size(), 2u) << "no vector set of the target's baseline";
#if defined(__GNUC__)
  EXPECT_GE(beyond, 1u) << "no vector set beyond the target's baseline";
#endif
#else
  EXPECT_EQ(beyond, 0u);
#endif
  const std::set<std::string> flags = linuxCpuFlags();
  if (flags.empty()) {
    GTEST_SKIP() << "no /proc/cpuinfo to tell the CPU's features";
  }
  EXPECT_EQ(namesHere(), setsWhose([&](const CpuFeature &feature) {
              return flags.count(linuxName(feature.compilerName)) != 0;
            }));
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
bool needs(const InstructionSet &set, std::string_view cLibraryName) {
  return std::any_of(set.features.begin(), set.features.end(),
                     [&](const CpuFeature &feature) {
                       return feature.cLibraryName == cLibraryName;
                     });
}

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

// The names the C library's tunable glibc.cpu.hwcaps takes (glibc 2.36,
// sysdeps/x86/cpu-tunables.c): a feature not among them cannot be hidden
// from a process this way.
bool tunableHides(std::string_view name) {
  static const std::set<std::string_view> names = {
      "AVX",     "AVX2",     "AVX512BW", "AVX512CD", "AVX512DQ", "AVX512ER",
      "AVX512F", "AVX512PF", "AVX512VL", "BMI1",     "BMI2",     "CMOV",
      "CX8",     "ERMS",     "FMA",      "FMA4",     "HTT",      "IBT",
      "LZCNT",   "MOVBE",    "POPCNT",   "RTM",      "SHSTK",    "SSE4_1",
      "SSE4_2",  "SSSE3",    "XSAVE",    "XSAVEC"};
  return names.count(name) != 0;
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
  std::set<std::string> hidden;
  for (const InstructionSet &set : instructionSets()) {
    for (const CpuFeature &feature : set.features) {
      if (!hidden.insert(feature.cLibraryName).second) {
        continue;
      }
      if (!tunableHides(feature.cLibraryName)) {
        std::printf("%s: the tunable cannot hide %s\n", set.name,
                    feature.cLibraryName);
        continue;
      }
      std::vector<std::string> left;
      for (const InstructionSet &other : instructionSets()) {
        if (!needs(other, feature.cLibraryName)) {
          left.emplace_back(other.name);
        }
      }
      EXPECT_EQ(namesInProcess({}, {std::string("GLIBC_TUNABLES=glibc.cpu."
                                                "hwcaps=-") +
                                    feature.cLibraryName}),
                left)
          << feature.cLibraryName << " hidden";
    }
  }
  if (hidden.empty()) {
    GTEST_SKIP() << "no set this CPU runs needs a feature";
  }
}

// The features of qemu's Nehalem model, a CPU of 2008 (SSE4.2, no AVX), as
// the compiler names them: those of x86-64's baseline and the ones after it.
const std::set<std::string_view> nehalemFeatures = {
    "mmx",  "sse",   "sse2",   "fxsr",   "cx16",  "sahf",
    "sse3", "ssse3", "sse4.1", "sse4.2", "popcnt"};

// On an emulated CPU of 2008: exactly the sets its features allow, and the
// tool's run gives the native outputs, without an instruction the CPU
// lacks.
TEST(InstructionSets, AnOldCpuRunsTheSetsItsFeaturesAllow) {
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
  EXPECT_EQ(namesInProcess(old, {}), setsWhose([](const CpuFeature &feature) {
              return nehalemFeatures.count(feature.compilerName) != 0;
            }));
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
                          std::size_t &done) {
  ++calls.loop;
  return instructionSets().front().loader.loop(pieces, rom, done);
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
  const LoaderCode &plain = instructionSets().front().loader;
  const InstructionSet counting = {
      "counting",
      {},
      nullptr,
      {countingLoop, plain.decode, plain.readHeader},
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
