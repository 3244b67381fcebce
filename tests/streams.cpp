/*
 * Hands test bytes to the loader by several routes and checks the outcome and ROM image that come
 * back. The file and memory routes give it a FILE, while loadByPlan and the pipe's default route
 * give it a read callback that controls how the bytes are cut into reads. loadByPlan can log its
 * reads in ReadRecords, from which readsKeepTheLayout checks the placement and fileReadEnd works
 * out where reads end. The pipe route runs a writer thread beside the load, the two sharing a
 * PipeFeed under its mutex. When setup fails, the loading functions return a Loaded whose outcome
 * is still notLoaded.
 */
#include "streams.hpp"

#include <algorithm>
#include <cstdio>

#include "generator.hpp"
#include "isa/instruction_set.hpp"
#include "srec/srec_loader.hpp"
#include "tool_runner.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#endif

namespace kestro::test {

LoadOutcome loadObjectFile(std::FILE *in, RomImage &rom) {
  return kestro::loadObjectFile(in, rom, toolInstructionSet().loader);
}

LoadOutcome loadFromSource(const ByteSource &source, RomImage &rom) {
  return kestro::loadFromSource(source, rom, toolInstructionSet().loader);
}

Loaded loadFromFile(std::string_view bytes, Loader loader) {
  Loaded result;
  std::FILE *file = scratchFile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return result;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // An update stream must be repositioned between writing and reading. rewind() also flushes the
  // text, so a loader that reads the descriptor finds it from byte 0.
  std::rewind(file);
  result.outcome = loader != nullptr ? loader(file, *result.rom)
                                     : loadObjectFile(file, *result.rom);
  std::fclose(file);
  return result;
}

#if defined(_WIN32)
Loaded loadFromMemory(std::string bytes) { return loadFromFile(bytes); }
#else
Loaded loadFromMemory(std::string bytes) {
  Loaded result;
  bytes.push_back('\0'); // fmemopen wants a non-empty buffer
  // The stream reads the string's own buffer, so `bytes` must stay unchanged until fclose(). The
  // size leaves out the added NUL, which is no part of the input.
  std::FILE *file = fmemopen(bytes.data(), bytes.size() - 1, "r");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return result;
  }
  result.outcome = loadObjectFile(file, *result.rom);
  std::fclose(file);
  return result;
}

#endif

// The caller closes the file. Its position is left at the end of the text, so a reader has to seek
// to `startOffset` first, as loadByPlan does.
std::FILE *fileHolding(std::string_view bytes, std::uint64_t startOffset) {
  std::FILE *file = scratchFile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return nullptr;
  }
  const std::string before(static_cast<std::size_t>(startOffset), '#');
  std::fwrite(before.data(), 1, before.size(), file);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // loadByPlan reads the descriptor and bypasses the stream's buffer, so text still held there
  // would be missing from the load.
  EXPECT_EQ(std::fflush(file), 0);
  return file;
}

namespace {

// The state behind readByPlan's context pointer. The file, plan and log are borrowed and must
// outlive the load; `next` counts the calls so far, and a null `reads` turns logging off.
struct PlanReader {
  int fd;
  const ChunkPlan *plan;
  std::size_t next;
  std::vector<ReadRecord> *reads;
};

long readByPlan(void *context, char *into, std::size_t room) {
  auto &reader = *static_cast<PlanReader *>(context);
  const std::vector<std::size_t> &sizes = reader.plan->sizes;
  // A size cut down by the room is not made up later: sizes {3, 5} with 4 bytes of room at every
  // call ask for 3, 4, 3, 4. An empty plan would divide by zero here, so loadByPlan turns it away
  // first.
  const std::size_t want = std::min(room, sizes[reader.next++ % sizes.size()]);
#if defined(_WIN32)
  const long got = _read(reader.fd, into, static_cast<unsigned>(want));
#else
  const long got = ::read(reader.fd, into, want);
#endif
  // End of input and errors are left out of the log. `room` is the room offered, not the smaller
  // `want`, because the layout check judges what the reader offered.
  if (reader.reads != nullptr && got > 0) {
    reader.reads->push_back({reinterpret_cast<std::uintptr_t>(into), room,
                             static_cast<std::size_t>(got)});
  }
  return got;
}

} // namespace

Loaded loadByPlan(std::FILE *file, std::uint64_t startOffset,
                  const ChunkPlan &plan, std::vector<ReadRecord> *reads,
                  const ReadBlocks &blocks) {
  Loaded result;
  const int fd = fileno(file);
#if defined(_WIN32)
  const bool placed =
      _lseeki64(fd, static_cast<long long>(startOffset), SEEK_SET) ==
      static_cast<long long>(startOffset);
#else
  const bool placed = ::lseek(fd, static_cast<off_t>(startOffset), SEEK_SET) ==
                      static_cast<off_t>(startOffset);
#endif
  EXPECT_TRUE(placed) << "lseek to " << startOffset;
  EXPECT_FALSE(plan.sizes.empty()) << plan.name;
  // The EXPECT checks above record a failure but do not leave the function, so the same conditions
  // are tested again before the load.
  if (!placed || plan.sizes.empty()) {
    return result;
  }
  PlanReader reader{fd, &plan, 0, reads};
  result.outcome =
      loadFromSource({readByPlan, &reader, startOffset}, *result.rom,
                     toolInstructionSet().loader, blocks);
  return result;
}

::testing::AssertionResult
readsKeepTheLayout(const std::vector<ReadRecord> &reads,
                   std::uint64_t startOffset, const ReadBlocks &blocks) {
  const std::size_t firstWindow =
      blocks.alignment + loaderMaxPiece + blocks.firstBlock;
  // The input offset at which the next read should start. With alignment 16 and a start offset of
  // 5, the first read must land at 5 modulo 16; if it gets 20 bytes the offset becomes 25, and the
  // second must land at 9.
  std::uint64_t offset = startOffset;
  for (std::size_t k = 0; k < reads.size(); ++k) {
    const ReadRecord &read = reads[k];
    // The buffer starts on a page, and each alignment divides a page.
    if (read.into % blocks.alignment != offset % blocks.alignment) {
      return ::testing::AssertionFailure()
             << "read " << k << " of input offset " << offset << " lands at "
             << read.into % blocks.alignment << " in its page";
    }
    if (k < blocks.firstReads ? read.room > firstWindow
                              : read.room < blocks.block) {
      return ::testing::AssertionFailure()
             << "read " << k << " offers " << read.room << " bytes of room";
    }
    offset += read.got;
  }
  return ::testing::AssertionSuccess();
}

// Measures the ends with a real load and keeps them for later calls with the same offset and block
// sizes. A kept probe with too few reads for `k` is passed over and a longer one is made. Failure
// returns 0 and is not kept.
std::size_t fileReadEnd(std::uint64_t startOffset, std::size_t k,
                        const ReadBlocks &blocks) {
  struct Probe {
    std::uint64_t startOffset;
    ReadBlocks blocks;
    std::vector<std::size_t> ends;
  };
  static std::vector<Probe> probes;
  for (const Probe &probe : probes) {
    if (probe.startOffset == startOffset &&
        probe.blocks.block == blocks.block &&
        probe.blocks.firstBlock == blocks.firstBlock &&
        probe.blocks.firstReads == blocks.firstReads &&
        probe.blocks.alignment == blocks.alignment && k < probe.ends.size()) {
      return probe.ends[k];
    }
  }
  // Short records only, so that the reads alone decide, for a few reads
  // more than asked.
  const std::size_t reads = std::max(k, blocks.firstReads) + 3;
  // A read that meets the end of the file falls short of its room, so the file is made longer than
  // read `k` needs. For k = 0 and firstReads = 2 it has the length of 5 such spans.
  const std::size_t size =
      reads * (blocks.alignment + loaderMaxPiece + blocks.block);
  std::FILE *file = fileHolding(twoByteRecords(size), startOffset);
  if (file == nullptr) {
    return 0;
  }
  std::vector<ReadRecord> records;
  const Loaded loaded = loadByPlan(
      file, startOffset, {"whole room", {wholeRoom}}, &records, blocks);
  std::fclose(file);
  EXPECT_EQ(loaded.outcome, LoadOutcome::ok);
  Probe probe{startOffset, blocks, {}};
  std::size_t end = 0;
  for (const ReadRecord &read : records) {
    // Ends are running totals: reads that got 100 and 200 bytes end at 100 and 300.
    end += read.got;
    probe.ends.push_back(end);
  }
  EXPECT_GT(probe.ends.size(), k);
  if (probe.ends.size() <= k) {
    return 0;
  }
  probes.push_back(probe);
  return probes.back().ends[k];
}

#if !defined(_WIN32)
namespace {

// What the writer and the load's reads share.
struct PipeFeed {
  // `consumed` and `loadDone` are guarded by `mutex`, and `changed` is notified after either is
  // updated.
  int readFd = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t consumed = 0;
  bool loadDone = false;
};

long readFeed(void *context, char *into, std::size_t room) {
  auto &feed = *static_cast<PipeFeed *>(context);
  ssize_t got = 0;
  do {
    // The mutex is not held during this read, which may block: the writer needs it to decide
    // whether to send the bytes being waited for.
    got = ::read(feed.readFd, into, room);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    const std::lock_guard<std::mutex> lock(feed.mutex);
    feed.consumed += static_cast<std::size_t>(got);
  }
  feed.changed.notify_all();
  return static_cast<long>(got);
}

bool writeAll(int fd, const char *bytes, std::size_t size) {
  while (size > 0) {
    // write() may take part of the bytes, so the loop goes on from where it stopped.
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote <= 0) {
      return false; // the load is over and its end closed
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

} // namespace

PipeLoaded loadThroughPipe(const std::string &bytes, const ChunkPlan &plan,
                           const PipeReading &reading) {
  // The writer may outlive a load that stops early: EPIPE, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  PipeLoaded result;
  EXPECT_FALSE(plan.sizes.empty()) << plan.name;
  int fds[2];
  if (plan.sizes.empty() || pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe for plan " << plan.name;
    return result;
  }
  PipeFeed feed;
  feed.readFd = fds[0];
  // Needs no lock: the writer thread alone sets it, and this thread reads it after join().
  bool gaveUp = false;
  std::thread writer([&] {
    constexpr auto patience = std::chrono::seconds(10);
    std::size_t written = 0;
    for (std::size_t i = 0; written < bytes.size(); ++i) {
      // With chunks of 3 and 5 bytes the first wait passes at once (0 == 0), and the second lasts
      // until `consumed` is 3, so no read() can join two chunks. A tool stream does not go through
      // readFeed, so `consumed` would stay 0 and this wait would time out.
      if (!reading.toolStream) {
        std::unique_lock<std::mutex> lock(feed.mutex);
        if (!feed.changed.wait_for(lock, patience, [&] {
              return feed.loadDone || feed.consumed == written;
            })) {
          gaveUp = true;
          break;
        }
        if (feed.loadDone) {
          break;
        }
      }
      const std::size_t chunk =
          std::min(plan.sizes[i % plan.sizes.size()], bytes.size() - written);
      if (!writeAll(fds[1], bytes.data() + written, chunk)) {
        break; // the load is over and its end closed
      }
      written += chunk;
    }
    // A load that waits for end of file blocks here until the patience runs out; the close below
    // then releases it. After an earlier timeout there is no second wait.
    if (reading.keepOpen && !gaveUp) {
      std::unique_lock<std::mutex> lock(feed.mutex);
      gaveUp =
          !feed.changed.wait_for(lock, patience, [&] { return feed.loadDone; });
    }
    close(fds[1]);
  });
  std::FILE *stream = nullptr;
  if (reading.toolStream) {
    // On success the stream owns the descriptor and fclose() closes it; otherwise it is closed
    // directly below.
    stream = fdopen(fds[0], "r");
    EXPECT_NE(stream, nullptr);
    if (stream != nullptr) {
      result.loaded.outcome = loadObjectFile(stream, *result.loaded.rom);
    }
  } else {
    result.loaded.outcome =
        loadFromSource({readFeed, &feed, 0}, *result.loaded.rom,
                       toolInstructionSet().loader, reading.blocks);
  }
  {
    // Set under the lock, so the change cannot slip between the writer's test of the condition and
    // its sleep, which would lose the wake-up.
    const std::lock_guard<std::mutex> lock(feed.mutex);
    feed.loadDone = true;
  }
  feed.changed.notify_all();
  // A writer blocked in write() now gets EPIPE.
  if (stream != nullptr) {
    std::fclose(stream);
  } else {
    close(fds[0]);
  }
  // Has to come after the read end is closed, or a writer stuck on a full pipe would never finish.
  writer.join();
  result.writerGaveUp = gaveUp;
  return result;
}

Loaded loadFromPipe(const std::string &bytes, std::uint32_t seed) {
  const ChunkPlan plan{"random " + std::to_string(seed), randomPlan(seed, 64)};
  PipeReading reading;
  reading.toolStream = true;
  // Loaded holds a unique_ptr and cannot be copied, hence the move. With keepOpen false a tool
  // stream has no timed wait, so writerGaveUp is false and can be dropped.
  return std::move(loadThroughPipe(bytes, plan, reading).loaded);
}
#endif

::testing::AssertionResult sameLoad(const Loaded &expected,
                                    const Loaded &actual) {
  if (expected.outcome != actual.outcome) {
    return ::testing::AssertionFailure()
           << "outcome " << ::testing::PrintToString(actual.outcome)
           << ", expected " << ::testing::PrintToString(expected.outcome);
  }
  if (*expected.rom == *actual.rom) {
    return ::testing::AssertionSuccess();
  }
  // Reached when the images differ: finds the first differing cell for the message.
  for (std::size_t cell = 0; cell < romImageBytes; ++cell) {
    if ((*expected.rom)[cell] != (*actual.rom)[cell]) {
      return ::testing::AssertionFailure()
             << "cell " << cell << " holds " << unsigned{(*actual.rom)[cell]}
             << ", expected " << unsigned{(*expected.rom)[cell]};
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult imageHolds(const RomImage &rom,
                                      const Cells &expected) {
  // Walks the image rather than the map, so a stray write to an unnamed cell fails too: with {{1,
  // 0xCD}} expected, cell 0 must hold 0.
  for (std::uint32_t address = 0; address < rom.size(); ++address) {
    const auto found = expected.find(address);
    const std::uint32_t want = found == expected.end() ? 0 : found->second;
    if (rom[address] != want) {
      return ::testing::AssertionFailure()
             << "cell 0x" << std::hex << address << " holds 0x"
             << unsigned{rom[address]} << ", want 0x" << want;
    }
  }
  return ::testing::AssertionSuccess();
}

} // namespace kestro::test
