// The chunk plans, the start offsets and the comparison under them.
#include "chunk_plans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include "generator.hpp"
#include "reference_loader.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// Builds lists of read sizes and start offsets, then loads each input under them and holds the
// result against one reference load of the same bytes. Both comparison functions walk the plan
// list by index, so a plan's place in it decides which inputs, offsets and pipe endings it meets.
// File runs go on past a difference until Comparison has enough, while pipe runs return at the
// first. Before a pipe is left open, a cookie stream finds out whether the reference loader needs
// to see the end.
constexpr std::size_t piece = loaderMaxPiece;

// How many reads the plan takes to deliver `size` bytes, counting no
// further than `limit` + 1.
std::size_t readsToCover(const ChunkPlan &plan, std::size_t size,
                         std::size_t limit) {
  std::size_t reads = 0;
  std::size_t covered = 0;
  while (covered < size && reads <= limit) {
    // The sizes are used in turn: 10 bytes under {4, 1} take 4 reads (4, 1, 4, 1). Capping each at
    // `size` keeps the sum below twice `size`, so a huge entry cannot wrap it.
    covered += std::min(plan.sizes[reads % plan.sizes.size()], size);
    ++reads;
  }
  return reads;
}

#if !defined(_WIN32)
struct TextCookie {
  std::string_view bytes;
  std::size_t at = 0;
  bool askedPastEnd = false;
};

ssize_t readCookie(void *context, char *into, std::size_t room) {
  auto &cookie = *static_cast<TextCookie *>(context);
  // Handing out the last bytes does not set the flag; only a further call does. Empty text sets it
  // on the first call.
  if (cookie.at == cookie.bytes.size()) {
    cookie.askedPastEnd = true;
    return 0;
  }
  const std::size_t n = std::min(room, cookie.bytes.size() - cookie.at);
  std::memcpy(into, cookie.bytes.data() + cookie.at, n);
  cookie.at += n;
  return static_cast<ssize_t>(n);
}
#endif

} // namespace

std::size_t planStride() { return toolIsEmulated() ? 4 : 1; }

std::vector<ChunkPlan> chunkPlans(const ReadBlocks &blocks) {
  const std::size_t page = blocks.alignment;
  const std::size_t block = blocks.block;
  std::vector<ChunkPlan> plans = {{"whole room", {wholeRoom}}};
  const EdgeSizes edges = edgeSizes(blocks);
  for (std::size_t i = 0; i < edges.count; ++i) {
    plans.push_back({std::to_string(edges.sizes[i]), {edges.sizes[i]}});
  }
  const std::vector<ChunkPlan> mixed = {
      {"piece-1, 1", {piece - 1, 1}},
      {"1, piece-1", {1, piece - 1}},
      {"piece, 1, 2", {piece, 1, 2}},
      {"page-1, 3, piece+1", {page - 1, 3, piece + 1}},
      {"block-1, piece-2, 2", {block - 1, piece - 2, 2}},
      {"block+1, 1", {block + 1, 1}},
      {"2, block", {2, block}},
  };
  plans.insert(plans.end(), mixed.begin(), mixed.end());
  // A failure under "random 3" is rebuilt with randomPlan(18, 24, blocks).
  for (std::uint32_t n = 0; n < 12; ++n) {
    plans.push_back(
        {"random " + std::to_string(n), randomPlan(15 + n, 24, blocks)});
  }
  return plans;
}

std::vector<std::size_t> startOffsets(const ReadBlocks &blocks) {
  const std::size_t page = blocks.alignment;
  // Offset 0 has to stay first: compareUnderFilePlans takes index 0 for each plan and picks the
  // second offset from the rest.
  return {0,         1,        2,        3,        piece - 1, piece,
          piece + 1, page / 2, page - 2, page - 1, page};
}

void Comparison::check(const Loaded &reference, const Loaded &actual,
                       const Input &input, const std::string &how) {
  const ::testing::AssertionResult same = sameLoad(reference, actual);
  if (!same) {
    ++failures;
    ADD_FAILURE() << input.name << ", " << how << ": " << same.message();
  }
}

void compareUnderFilePlans(const std::vector<Input> &inputs,
                           const ReadBlocks &blocks) {
  const std::vector<ChunkPlan> plans = chunkPlans(blocks);
  const std::vector<std::size_t> startOffsets =
      ::kestro::test::startOffsets(blocks);
  const std::size_t offsetCount = startOffsets.size();
  Comparison comparison;
  for (std::size_t i = 0; i < inputs.size() && !comparison.enough(); ++i) {
    const Input &input = inputs[i];
    const Loaded reference = loadFromFile(input.bytes, referenceLoad);
    std::vector<std::FILE *> files;
    for (const std::size_t offset : startOffsets) {
      // One file per offset serves all plans of this input; files[o] and startOffsets[o] belong
      // together.
      files.push_back(fileHolding(input.bytes, offset));
      ASSERT_NE(files.back(), nullptr);
    }
    // With stride 4, input 0 takes plans 0, 4, 8 and input 1 takes 1, 5, 9, so four inputs in a
    // row cover the whole list.
    for (std::size_t j = i % planStride(); j < plans.size();
         j += planStride()) {
      const ChunkPlan &plan = plans[j];
      if (readsToCover(plan, input.bytes.size(), 3000) > 3000) {
        continue;
      }
      // The second index runs from 1 to offsetCount - 1 and never repeats offset 0: with 11
      // offsets, input 2 and plan 9 give 1 + 11 % 10 = 2.
      for (const std::size_t o :
           {std::size_t{0}, 1 + (i + j) % (offsetCount - 1)}) {
        const std::string how =
            "plan " + plan.name + ", offset " + std::to_string(startOffsets[o]);
        comparison.check(
            reference,
            loadByPlan(files[o], startOffsets[o], plan, nullptr, blocks), input,
            how);
      }
    }
    for (std::FILE *file : files) {
      std::fclose(file);
    }
  }
}

#if !defined(_WIN32)
bool referenceReadsPastEnd(std::string_view bytes) {
  TextCookie cookie{bytes};
  std::FILE *stream =
      fopencookie(&cookie, "r", {readCookie, nullptr, nullptr, nullptr});
  EXPECT_NE(stream, nullptr);
  // True is the cautious answer: the caller then does not keep the pipe open.
  if (stream == nullptr) {
    return true;
  }
  Loaded ignored;
  referenceLoad(stream, *ignored.rom);
  std::fclose(stream);
  return cookie.askedPastEnd;
}

void compareUnderPipePlans(const std::vector<Input> &inputs,
                           const ReadBlocks &blocks) {
  const std::vector<ChunkPlan> plans = chunkPlans(blocks);
  const std::size_t stride =
      planStride() * (blocks.block < loaderMaxPiece ? 5 : 1);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Input &input = inputs[i];
    const Loaded reference = loadFromFile(input.bytes, referenceLoad);
    const bool decidedBeforeClose = !referenceReadsPastEnd(input.bytes);
    for (std::size_t j = i % stride; j < plans.size(); j += stride) {
      const ChunkPlan &plan = plans[j];
      if (readsToCover(plan, input.bytes.size(), 300) > 300) {
        continue;
      }
      // A pipe kept open for an input that needs the end would leave the load waiting. At stride 5
      // the plans taken (0, 5, 10) alternate between open and closed; at an even stride the
      // input's index settles it for all its plans.
      const bool keepOpen = decidedBeforeClose && j % 2 == 0;
      const PipeLoaded piped = loadThroughPipe(
          input.bytes, plan, {.keepOpen = keepOpen, .blocks = blocks});
      const std::string how =
          "pipe, plan " + plan.name + (keepOpen ? ", kept open" : "");
      // Each stall costs the writer's patience: the first wrong result
      // ends the comparison.
      ASSERT_FALSE(piped.writerGaveUp)
          << input.name << ", " << how
          << ": the load waited for the writer to close its end";
      ASSERT_TRUE(sameLoad(reference, piped.loaded))
          << input.name << ", " << how;
    }
  }
}
#endif

} // namespace kestro::test
