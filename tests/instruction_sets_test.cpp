// The one list of instruction sets: the entries this build and CPU run,
// and that the tool runs the fastest of them. The entries' code is compared
// with the plain entry's in hex_test.cpp and loader_variants_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "hex/instruction_sets.hpp"
#include "srec/srec_loader.hpp"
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
  std::vector<std::string> want = {"plain"};
#if defined(KESTRO_SIMD) && defined(__SSE2__)
  want.emplace_back("sse2");
  if (__builtin_cpu_supports("avx2")) {
    want.emplace_back("avx2");
  }
#endif
  EXPECT_EQ(names, want);
}

// A run of the tool loads with the last entry, the fastest, and its
// writers spell with it.
TEST(InstructionSets, TheToolRunsTheFastest) {
  const ScratchDir dir;
  dir.write("in.s19", "S1050010CDEF00\nS9\n");
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  const char *const argv[] = {"kestro", "in.s19", "-4"};
  const int status = runKestro(3, argv);
  std::filesystem::current_path(home);
  ASSERT_EQ(status, exitSuccess);
  const InstructionSet &fastest = instructionSets().back();
  ASSERT_NE(lastLoadInstructionSet(), nullptr);
  EXPECT_STREQ(lastLoadInstructionSet()->name, fastest.name);
  EXPECT_EQ(lastLoadInstructionSet(), &fastest);
  EXPECT_EQ(&toolInstructionSet(), &fastest);
}

} // namespace
} // namespace kestro::test
