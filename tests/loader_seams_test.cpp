// The reader at its seams: generated inputs under scripted chunk plans
// (the most each read delivers) from a regular file at many start offsets
// and through a pipe, compared with the reference loader, outcome and
// every cell; then the edges one at a time: the layout of the reads, lines
// across the ends of a file's reads, a long line cut near the end of a
// read, a pipe kept open after the end, a short header at the end of a
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#endif

#include "chunk_plans.hpp"
#include "driver/driver.hpp"
#include "generator.hpp"
#include "interrupting_signal.hpp"
#include "loader_cases.hpp"
#include "reference_loader.hpp"
#include "rom_texts.hpp"
#include "srec/srec_loader.hpp"
#include "streams.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

constexpr std::size_t piece = loaderMaxPiece;
// The tool's page, for inputs that only need to be a few pages long.
constexpr std::size_t page = loaderReadAlignment;

// Generated inputs, named.
std::vector<Input> generatedInputs(std::uint32_t seed, int count) {
  std::vector<Input> inputs;
  int n = 0;
  for (std::string &text : generatedTexts(seed, count)) {
    // Appended rather than added up: GCC 12 warns falsely of an overlapping
    // copy in a string prepended to on 32-bit targets.
    std::string name = "generated ";
    name += std::to_string(seed);
    name += '/';
    name += std::to_string(n++);
    inputs.push_back({std::move(name), std::move(text)});
  }
  return inputs;
}

// The reader's reads of a file keep its layout, for every set of blocks
// and every start offset: each lands at its input offset modulo the
// alignment, the first ones offer the first window, the later ones a block.
TEST(LoaderSeams, FileReadsKeepTheLayout) {
  for (const auto &[name, blocks] : seamBlocks) {
    SCOPED_TRACE(name);
    const std::size_t lastRead = blocks.firstReads + 1;
    const std::string text = twoByteRecords(
        (lastRead + 2) * (blocks.alignment + loaderMaxPiece + blocks.block));
    for (const std::size_t offset : startOffsets(blocks)) {
      SCOPED_TRACE(offset);
      std::FILE *file = fileHolding(text, offset);
      ASSERT_NE(file, nullptr);
      std::vector<ReadRecord> reads;
      const Loaded loaded =
          loadByPlan(file, offset, {"whole room", {wholeRoom}}, &reads, blocks);
      std::fclose(file);
      EXPECT_EQ(loaded.outcome, LoadOutcome::ok);
      ASSERT_GE(reads.size(), lastRead + 1);
      EXPECT_TRUE(readsKeepTheLayout(reads, offset, blocks));
    }
  }
}

TEST(LoaderSeams, GeneratedInputsUnderFilePlans) {
  for (const auto &[name, blocks] : seamBlocks) {
    SCOPED_TRACE(name);
    compareUnderFilePlans(generatedInputs(1, 60), blocks);
  }
}

#if !defined(_WIN32)
TEST(LoaderSeams, GeneratedInputsUnderPipePlans) {
  for (const auto &[name, blocks] : seamBlocks) {
    SCOPED_TRACE(name);
    compareUnderPipePlans(generatedInputs(2, 60), blocks);
    if (HasFatalFailure()) {
      return;
    }
  }
}
#endif

// Short records, then S0 lines, up to exactly `end` bytes.
void fillTo(std::string &text, std::size_t end, std::mt19937 &random) {
  while (text.size() + 700 < end) {
    text += shortRecord(random);
  }
  while (text.size() < end) {
    const std::size_t rest = end - text.size();
    const std::size_t line = rest <= 400 ? rest : 300;
    text += "S0" + std::string(line - 3, 'x') + "\n";
  }
}

// `line` starting `before` bytes before `edge`, with records before it and
// records and an S9 after it.
std::string placedBefore(std::string_view line, std::size_t edge,
                         std::size_t before) {
  std::mt19937 random(static_cast<std::uint32_t>(edge + before));
  std::string text;
  fillTo(text, edge - before, random);
  text += line;
  fillTo(text, text.size() + 2000, random);
  return text + "S9030000FC\n";
}

// Where the first piece of a long line starts, in bytes before a read's
// end: right at it and around a piece before it; under an emulator only
// the closest ones.
std::vector<std::size_t> cutDistances() {
  if (toolIsEmulated()) {
    return {1, piece - 2, piece - 1, piece, piece + 1};
  }
  std::vector<std::size_t> distances = {1, 2, 3};
  for (std::size_t before = piece - 9; before <= piece + 2; ++before) {
    distances.push_back(before);
  }
  return distances;
}

// A line longer than a piece whose first piece starts near the end of a
// read is cut at exactly 999 bytes: at the reader's own block edges of a
// file from several start offsets (for the blocks whose reads hold a
// piece), and
// at the chunk edges of plans that read a file or write a pipe in one size,
// for every set of blocks.
TEST(LoaderSeams, LongLineCutAtAPieceNearTheEndOfARead) {
  struct Edge {
    std::string how;
    std::size_t offset; // the file's start offset (file plans)
    std::size_t edge;   // where a read ends, from the load's start
    ChunkPlan plan;
    bool pipe;
    ReadBlocks blocks;
  };
  std::vector<Edge> edges;
  for (const auto &[name, blocks] : seamBlocks) {
    const std::size_t page = blocks.alignment;
    const std::string of = std::string(", ") + name + " blocks";
    if (readsHoldAPiece(blocks)) {
      for (const auto &[offset, k] : {std::pair<std::size_t, std::size_t>{0, 0},
                                      {0, 1},
                                      {1, 0},
                                      {page - 1, 1},
                                      {0, blocks.firstReads},
                                      {page - 1, blocks.firstReads}}) {
        edges.push_back({"file, block " + std::to_string(k) + ", offset " +
                             std::to_string(offset) + of,
                         offset,
                         fileReadEnd(offset, k, blocks),
                         {"whole room", {wholeRoom}},
                         false,
                         blocks});
      }
    }
    // Plan sizes within the room every read offers; a read's end a few
    // pieces in.
    for (const std::size_t size : {page - 1, page, page + 1}) {
      const ChunkPlan plan{std::to_string(size), {size}};
      const std::size_t end = size * std::max<std::size_t>(2, 3000 / size + 1);
      edges.push_back(
          {"file, plan " + plan.name + of, size % 5, end, plan, false, blocks});
#if !defined(_WIN32)
      edges.push_back(
          {"pipe, plan " + plan.name + of, 0, end, plan, true, blocks});
#endif
    }
  }
  for (const Edge &edge : edges) {
    for (const std::size_t before : cutDistances()) {
      for (const Case &line : cutLineCases()) {
        SCOPED_TRACE(::testing::Message() << edge.how << ", " << line.name
                                          << ", " << before << " before");
        const std::string text = placedBefore(line.input, edge.edge, before);
        const Loaded reference = loadFromFile(text, referenceLoad);
        ASSERT_EQ(reference.outcome, line.outcome);
#if !defined(_WIN32)
        if (edge.pipe) {
          const PipeLoaded piped =
              loadThroughPipe(text, edge.plan, {.blocks = edge.blocks});
          ASSERT_TRUE(sameLoad(reference, piped.loaded));
          continue;
        }
#endif
        std::FILE *file = fileHolding(text, edge.offset);
        ASSERT_NE(file, nullptr);
        const Loaded loaded =
            loadByPlan(file, edge.offset, edge.plan, nullptr, edge.blocks);
        std::fclose(file);
        ASSERT_TRUE(sameLoad(reference, loaded));
        if (edge.offset == 0 && edge.plan.sizes[0] == wholeRoom &&
            edge.blocks.block == toolReadBlocks.block) {
          ASSERT_TRUE(sameLoad(reference, loadFromFile(text)))
              << "loadObjectFile";
        }
      }
    }
  }
}

// The plans of either block ± 1 and a random plan, beside the reader's own
// reads.
std::vector<ChunkPlan> readEndPlans(const ReadBlocks &blocks) {
  const std::size_t firstBlock = blocks.firstBlock;
  const std::size_t block = blocks.block;
  std::vector<ChunkPlan> chosen;
  for (const ChunkPlan &plan : chunkPlans(blocks)) {
    if (plan.name == "whole room" || plan.name == "random 0" ||
        plan.sizes == std::vector<std::size_t>{firstBlock - 1} ||
        plan.sizes == std::vector<std::size_t>{firstBlock + 1} ||
        plan.sizes == std::vector<std::size_t>{block - 1} ||
        plan.sizes == std::vector<std::size_t>{block} ||
        plan.sizes == std::vector<std::size_t>{block + 1}) {
      chosen.push_back(plan);
    }
  }
  EXPECT_EQ(chosen.size(), 7U);
  return chosen;
}

// `text`, placed for a load from `offset`, as the reference loader has it:
// from a file at that offset under the plans, with the tool's blocks also
// through the tool's own reads of the file (loadObjectFile) and of a pipe
// written in random chunks, and through a pipe read by the plans' first,
// kept open where the end is decided without its close.
void loadsAtReadEnds(const Input &input, std::size_t offset,
                     const ReadBlocks &blocks,
                     const std::vector<ChunkPlan> &plans) {
  const Loaded reference = loadFromFile(input.bytes, referenceLoad);
  std::FILE *file = fileHolding(input.bytes, offset);
  ASSERT_NE(file, nullptr);
  Comparison comparison;
  for (const ChunkPlan &plan : plans) {
    comparison.check(reference, loadByPlan(file, offset, plan, nullptr, blocks),
                     input, "plan " + plan.name);
  }
  const bool toolBlocks = blocks.block == toolReadBlocks.block;
  if (toolBlocks) {
#if defined(_WIN32)
    const bool placed = _lseeki64(fileno(file), static_cast<long long>(offset),
                                  SEEK_SET) == static_cast<long long>(offset);
#else
    // The loader reads the descriptor from its position: put it there
    // (fseek() would leave it at the end of stdio's read-ahead).
    const bool placed = lseek(fileno(file), static_cast<off_t>(offset),
                              SEEK_SET) == static_cast<off_t>(offset);
#endif
    EXPECT_TRUE(placed);
    Loaded loaded;
    loaded.outcome = loadObjectFile(file, *loaded.rom);
    comparison.check(reference, loaded, input, "loadObjectFile");
  }
  std::fclose(file);
#if !defined(_WIN32)
  if (toolBlocks) {
    comparison.check(reference, loadFromPipe(input.bytes, 3), input,
                     "the tool's stream of a pipe");
  }
  const PipeLoaded piped = loadThroughPipe(
      input.bytes, plans[0],
      {.keepOpen = !referenceReadsPastEnd(input.bytes), .blocks = blocks});
  ASSERT_FALSE(piped.writerGaveUp) << input.name << ", pipe";
  ASSERT_TRUE(sameLoad(reference, piped.loaded)) << input.name << ", pipe";
#endif
}

// Generated lines across the ends of the reader's first read and of its
// second or first full-block read, each starting 1 to 1001 bytes before
// the end, from several start offsets.
void generatedLinesAcrossReadEnds(const ReadBlocks &blocks) {
  const std::vector<ChunkPlan> plans = readEndPlans(blocks);
  std::mt19937 random(3);
  const int texts = toolIsEmulated() ? 1 : 3;
  for (const std::size_t offset :
       {std::size_t{0}, std::size_t{1}, piece, blocks.alignment - 1}) {
    for (int n = 0; n < 2 * texts; ++n) {
      std::string text;
      const std::size_t lastRead = n % 2 == 0 ? 1 : blocks.firstReads;
      for (const std::size_t read : {std::size_t{0}, lastRead}) {
        const std::size_t end =
            fileReadEnd(offset, read, blocks) - 1 - random() % (piece + 2);
        while (text.size() + 2100 < end) {
          text += randomGoodLine(random);
        }
        fillTo(text, end, random);
        text += read == 0 ? randomGoodLine(random) : randomLastLine(random);
      }
      text += randomGoodLine(random) + "S9\n";
      loadsAtReadEnds(
          {"offset " + std::to_string(offset) + ", text " + std::to_string(n),
           text},
          offset, blocks, plans);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
}

// Odd lines (an error, 999-byte pieces, a long line) starting 1 to 999
// bytes before the end of the first, the second or the first full-block
// read of a file of a few read blocks, amid records as a linker writes
// them; one row from part way into the file, which moves those ends.
void oddLinesAtReadEnds(const ReadBlocks &blocks) {
  const struct {
    const char *name;
    std::string line;       // lines that start `before` bytes before the end
    std::size_t startAfter; // bytes of junk before the load's position
    LoadOutcome outcome;
  } rows[] = {
      {"records across the end", "", 0, LoadOutcome::ok},
      {"bad digit across the end", "S113000000010203040506070809G\n", 0,
       LoadOutcome::syntaxError},
      {"999-byte piece across the end",
       padded("S1040000AB", 998, ' ') + "\nS1040001CD00\n", 0, LoadOutcome::ok},
      {"999-byte end record across the end",
       padded("S9030000FC", 998, ' ') + "\n", 0, LoadOutcome::ok},
      {"long line across the end", std::string(1500, ' ') + "S9\n", 0,
       LoadOutcome::syntaxError},
      {"load from part way in", "S1050000ABCD00\n", 12345, LoadOutcome::ok},
  };
  const std::vector<ChunkPlan> plans = readEndPlans(blocks);
  std::mt19937 random(5);
  for (const auto &row : rows) {
    for (const std::size_t read :
         {std::size_t{0}, std::size_t{1}, blocks.firstReads}) {
      for (const std::size_t before : {1, 2, 7, 500, 998, 999}) {
        SCOPED_TRACE(::testing::Message()
                     << row.name << ", read " << read << ", " << before);
        const std::size_t end = fileReadEnd(row.startAfter, read, blocks);
        std::string text;
        appendRecords(text, end - 2500, random);
        // Three S0 lines up to `before` bytes before the end.
        const std::size_t fill = end - before - text.size();
        for (const std::size_t line :
             {fill / 3, fill / 3, fill - 2 * (fill / 3)}) {
          text += "S0" + std::string(line - 3, 'x') + "\n";
        }
        text += row.line;
        appendRecords(text, end + 3000, random);
        text += "S9030000FC\n";
        ASSERT_EQ(loadFromFile(text, referenceLoad).outcome, row.outcome);
        loadsAtReadEnds({row.name, text}, row.startAfter, blocks, plans);
        if (::testing::Test::HasFatalFailure()) {
          return;
        }
      }
    }
  }
}

// Lines across the ends of the reader's reads of a file, for every set of
// blocks whose reads hold a piece: generated ones, and odd ones at chosen
// distances, the latter with the tool's blocks.
TEST(LoaderSeams, LinesAcrossTheReadEnds) {
  for (const auto &[name, blocks] : seamBlocks) {
    if (!readsHoldAPiece(blocks)) {
      continue;
    }
    SCOPED_TRACE(name);
    generatedLinesAcrossReadEnds(blocks);
    if (HasFatalFailure()) {
      return;
    }
  }
  oddLinesAtReadEnds(toolReadBlocks);
}

#if !defined(_WIN32)
// A writer that keeps the pipe open after its last write: the load returns
// as soon as the end is decided. The writes come one at a time, each once
// the load has read the one before.
TEST(LoaderSeams, OpenPipeNeverStallsOnceTheEndIsDecided) {
  const std::string record = "S1040000AB00\n";
  std::string records;
  for (unsigned i = 0; records.size() < 3 * page; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "S105%04X%04X00\n", 0x100 + i, i);
    records += line;
  }
  const struct {
    const char *name;
    std::vector<std::string> writes;
    LoadOutcome outcome;
  } rows[] = {
      {"999-byte end record without a line feed",
       {record, padded("S9", piece, ' ')},
       LoadOutcome::ok},
      {"999-byte end record in the write of the record before",
       {record + padded("S9", piece, ' ')},
       LoadOutcome::ok},
      {"999-byte end record over three writes",
       {record + "S9", std::string(500, ' '), std::string(piece - 502, ' ')},
       LoadOutcome::ok},
      {"999-byte end record after many records",
       {records + padded("S9", piece, ' ')},
       LoadOutcome::ok},
      {"line feed in a later, shorter write",
       {record + "S9030000FC", "\n"},
       LoadOutcome::ok},
      {"line feed of a record in a later, shorter write",
       {record + "S1040001CD00", "\n", "S9\n"},
       LoadOutcome::ok},
      {"line feed of a long record in a later, shorter write",
       {records + padded("S1040001CD00", piece - 1, ' '), "\n", "S9\n"},
       LoadOutcome::ok},
      {"line feed of the end record after many records",
       {records + "S9030000FC", "\n"},
       LoadOutcome::ok},
      {"end record split over writes",
       {record + "S", "9", "03", "0000FC\n"},
       LoadOutcome::ok},
      {"end record split over writes, CR LF",
       {record + "S9030000FC\r", "\n"},
       LoadOutcome::ok},
      {"end record split after the records",
       {records + "S", "9030000FC", "\n"},
       LoadOutcome::ok},
      {"syntax error decided by a later line feed",
       {record + "X", "\n"},
       LoadOutcome::syntaxError},
      {"syntax error in a 999-byte piece",
       {record + std::string(piece, 'x')},
       LoadOutcome::syntaxError},
      {"range error decided by a later line feed",
       {record + "S104FFFFAB00\nS105FFFF0102", "00\n"},
       LoadOutcome::rangeError},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::string text;
    ChunkPlan plan{row.name, {}};
    for (const std::string &write : row.writes) {
      text += write;
      plan.sizes.push_back(write.size());
    }
    ASSERT_FALSE(referenceReadsPastEnd(text));
    const Loaded reference = loadFromFile(text, referenceLoad);
    ASSERT_EQ(reference.outcome, row.outcome);
    // Each set of blocks, and the tool's own reads of a stream.
    std::vector<std::pair<std::string, PipeReading>> readings;
    for (const auto &[name, blocks] : seamBlocks) {
      readings.emplace_back(name,
                            PipeReading{.keepOpen = true, .blocks = blocks});
    }
    readings.emplace_back("tool stream",
                          PipeReading{.keepOpen = true, .toolStream = true});
    for (const auto &[how, reading] : readings) {
      const PipeLoaded piped = loadThroughPipe(text, plan, reading);
      EXPECT_TRUE(sameLoad(reference, piped.loaded)) << how;
      // Each stall costs the writer's patience: one is enough.
      ASSERT_FALSE(piped.writerGaveUp)
          << how << ": the load waited for the writer to close its end";
    }
  }
}
#endif

// A header cut short at the end of the file, where the buffer holds digits
// after it: left there by an earlier load, or by the longer lines before it
// when it was carried over to the buffer's start. The parse must stop at
// the piece's end (run under the sanitizers too).
TEST(LoaderSeams, ShortHeaderAtEndOfFileIsASyntaxError) {
  // Every shorter start of a record of two data bytes, each kind.
  std::vector<std::string> tails;
  for (const std::string full : {"S1050000"
                                 "0000",
                                 "S206000000"
                                 "0000",
                                 "S30700000000"
                                 "0000"}) {
    for (std::size_t size = 2; size < full.size(); ++size) {
      tails.push_back(full.substr(0, size));
    }
  }
  // Data records of zero digits, 250 bytes each, two pieces' worth: less
  // than any first read modelled.
  std::string zeros;
  while (zeros.size() < 2 * piece) {
    zeros += "S3FF00000000" + std::string(502, '0') + "\n";
  }
  // The reader's own reads of a file with `blocks`.
  const auto load = [](const std::string &text, const ReadBlocks &blocks) {
    std::FILE *file = fileHolding(text, 0);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) {
      return Loaded{};
    }
    Loaded loaded =
        loadByPlan(file, 0, {"whole room", {wholeRoom}}, nullptr, blocks);
    std::fclose(file);
    return loaded;
  };
  for (const auto &[name, blocks] : seamBlocks) {
    if (!readsHoldAPiece(blocks)) {
      continue;
    }
    for (const std::string &tail : tails) {
      SCOPED_TRACE(::testing::Message() << name << ", " << tail);
      // Digits everywhere in the buffer, then a small file.
      load(std::string(fileReadEnd(0, 0, blocks), '0'), blocks);
      const std::string small = zeros + tail;
      const Loaded reference = loadFromFile(small, referenceLoad);
      EXPECT_EQ(reference.outcome, LoadOutcome::syntaxError);
      EXPECT_TRUE(sameLoad(reference, load(small, blocks))) << "small file";

      // The file ends right at the first read's end, so the tail is carried
      // over and the second read finds the end of the file.
      std::string carried = zeros;
      std::mt19937 random(7);
      fillTo(carried, fileReadEnd(0, 0, blocks) - tail.size(), random);
      carried += tail;
      const Loaded carriedReference = loadFromFile(carried, referenceLoad);
      EXPECT_EQ(carriedReference.outcome, LoadOutcome::syntaxError);
      EXPECT_TRUE(sameLoad(carriedReference, load(carried, blocks)))
          << "carried over";
    }
  }
  // The tool's own loader as well.
  const std::string small = zeros + tails.front();
  EXPECT_TRUE(
      sameLoad(loadFromFile(small, referenceLoad), loadFromFile(small)));
}

} // namespace
} // namespace kestro::test
