// The loader table's runner: every row of the table (loader_cases.cpp)
// through each source, then under scripted chunk plans from a regular file
// at many start offsets, so the page placement moves, and through a pipe,
// with the tool's block sizes and with small ones, compared with the
// reference loader, outcome and every cell.
#include <gtest/gtest.h>

#include <vector>

#include "chunk_plans.hpp"
#include "loader_cases.hpp"
#include "reference_loader.hpp"
#include "streams.hpp"

namespace kestro::test {
namespace {

std::vector<Input> tableInputs() {
  std::vector<Input> inputs;
  for (const Case &c : loaderCases()) {
    inputs.push_back({c.name, c.input});
  }
  return inputs;
}

// How the loader table's rows are run.
enum class Way { eachSource, filePlans, pipePlans };

// The one runner of the loader table. Each source: every row through the
// reference loader and the tool's loader from a file, a memory stream and
// a pipe, each giving the row's outcome and cells. Plans: every row under
// every chunk plan and set of blocks, from a file at several start offsets
// or through a pipe, each the same as the reference loader (which the
// first way holds to the row); with the small blocks the inputs of a few
// KiB cross first reads, the growth, carries and top-ups many times.
void runTable(Way way) {
  if (way == Way::eachSource) {
    for (const Case &c : loaderCases()) {
      SCOPED_TRACE(c.name);
      const auto check = [&c](const char *how, const Loaded &loaded) {
        EXPECT_EQ(loaded.outcome, c.outcome) << how;
        EXPECT_TRUE(imageHolds(*loaded.rom, c.cells)) << how;
      };
      check("reference loader", loadFromFile(c.input, referenceLoad));
      check("file", loadFromFile(c.input));
#if !defined(_WIN32)
      check("memory stream", loadFromMemory(c.input));
      check("pipe", loadFromPipe(c.input, 1));
#endif
    }
    return;
  }
  for (const auto &[name, blocks] : seamBlocks) {
    SCOPED_TRACE(name);
#if !defined(_WIN32)
    if (way == Way::pipePlans) {
      compareUnderPipePlans(tableInputs(), blocks);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
      continue;
    }
#endif
    compareUnderFilePlans(tableInputs(), blocks);
  }
}

TEST(LoaderCases, EachRowThroughEachSource) { runTable(Way::eachSource); }

TEST(LoaderCases, EachRowUnderFilePlans) { runTable(Way::filePlans); }

#if !defined(_WIN32)
TEST(LoaderCases, EachRowUnderPipePlans) { runTable(Way::pipePlans); }
#endif

} // namespace
} // namespace kestro::test
