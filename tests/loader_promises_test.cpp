// The loader library's promises beyond the bytes it loads: how a stream's
// read error, a non-blocking input and a signal end or do not end a load,
// and where the tool's reads of a stream land.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#endif

#include "driver/driver.hpp"
#include "generator.hpp"
#include "interrupting_signal.hpp"
#include "rom_texts.hpp"
#include "srec/srec_loader.hpp"
#include "srec/stream_source.hpp"
#include "streams.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

#if !defined(_WIN32)
struct FailingCookie {
  std::string_view bytes;
  std::size_t at = 0;
};

ssize_t readThenFail(void *context, char *into, std::size_t room) {
  auto &cookie = *static_cast<FailingCookie *>(context);
  if (cookie.at == cookie.bytes.size()) {
    errno = EIO;
    return -1;
  }
  const std::size_t n = std::min(room, cookie.bytes.size() - cookie.at);
  std::memcpy(into, cookie.bytes.data() + cookie.at, n);
  cookie.at += n;
  return static_cast<ssize_t>(n);
}

#endif

// A read that fails is the read-error outcome, never a clean end: the read
// of a folder's descriptor, and a stream without a descriptor whose read
// fails, whatever it delivered before. The bytes that stream delivered are
// loaded first (fread() returns them with the error flag set): an end
// record or a syntax error among them ends the load before the error.
TEST(LoaderPromises, ReadErrorIsNotTheEnd) {
  std::FILE *folder = std::fopen("/", "r");
#if defined(_WIN32)
  if (folder == nullptr) {
    GTEST_SKIP() << "a folder cannot be opened as a stream here";
  }
#endif
  ASSERT_NE(folder, nullptr);
  RomImage folderRom{};
  EXPECT_EQ(loadObjectFile(folder, folderRom), LoadOutcome::readError)
      << "a folder";
  std::fclose(folder);

#if !defined(_WIN32)
  std::string lines;
  while (lines.size() < 5 * loaderReadAlignment) {
    lines += "S1040000AB00\n";
  }
  const struct {
    std::string before;
    LoadOutcome outcome;
    Cells cells; // checked unless the outcome is the read error
  } rows[] = {
      {"", LoadOutcome::readError, {}},
      {"S1040000AB00\n", LoadOutcome::readError, {}},
      {"S1040000AB", LoadOutcome::readError, {}},
      {lines, LoadOutcome::readError, {}},
      {"S1040000AB00\nS9\n", LoadOutcome::ok, {{0, 0xAB}}},
      {lines + "S1040001CD00\nS9\n", LoadOutcome::ok, {{0, 0xAB}, {1, 0xCD}}},
      {"S1040000AB00\nS1 bad\n", LoadOutcome::syntaxError, {{0, 0xAB}}},
      {"S1040000AB00\nS9",
       LoadOutcome::readError,
       {}}, // the S9 piece is not whole
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.before.size());
    FailingCookie cookie{row.before};
    std::FILE *stream =
        fopencookie(&cookie, "r", {readThenFail, nullptr, nullptr, nullptr});
    ASSERT_NE(stream, nullptr);
    ASSERT_LT(fileno(stream), 0);
    RomImage rom{};
    EXPECT_EQ(loadObjectFile(stream, rom), row.outcome);
    if (row.outcome != LoadOutcome::readError) {
      EXPECT_TRUE(imageHolds(rom, row.cells));
    }
    std::fclose(stream);
  }
#endif
}

#if !defined(_WIN32)
// A read interrupted by a signal whose handler was installed without
// SA_RESTART fails with EINTR; the loader reads again.
TEST(LoaderPromises, ReadInterruptedBySignalIsRetried) {
  const InterruptingSignal usr1; // read() returns EINTR
  ASSERT_TRUE(usr1.installed);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::FILE *stream = fdopen(fds[0], "r");
  Loaded loaded;
  std::atomic<bool> done{false};
  std::thread loader([&] {
    loaded.outcome = loadObjectFile(stream, *loaded.rom);
    done = true;
  });
  // The loader waits in read() on the empty pipe; each signal interrupts
  // it. Sleeping only gives it time to get there.
  for (int i = 0; i < 5 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(loader.native_handle(), SIGUSR1);
  }
  const std::string text = "S1040000AB00\nS9\n";
  EXPECT_EQ(write(fds[1], text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
  close(fds[1]);
  loader.join();
  std::fclose(stream);
  EXPECT_GT(signalsTaken, 0);
  EXPECT_EQ(loaded.outcome, LoadOutcome::ok);
  EXPECT_TRUE(imageHolds(*loaded.rom, {{0, 0xAB}}));
}
#endif

#if !defined(_WIN32)
// A non-blocking input with nothing to read yet (EAGAIN) is a read error,
// not a reason to try again: the load returns at once. Were it retried, the
// load would spin until the test, after waiting, writes the rest of the
// file, and then load it whole.
TEST(LoaderPromises, NothingYetOnANonBlockingInputIsAReadError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  const std::string first = "S1040000AB00\n";
  ASSERT_EQ(write(fds[1], first.data(), first.size()),
            static_cast<ssize_t>(first.size()));
  std::FILE *stream = fdopen(fds[0], "r");
  ASSERT_NE(stream, nullptr);
  Loaded loaded;
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread loader([&] {
    loaded.outcome = loadObjectFile(stream, *loaded.rom);
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return done; });
  }
  const std::string rest = "S1040001CD00\nS9\n";
  EXPECT_EQ(write(fds[1], rest.data(), rest.size()),
            static_cast<ssize_t>(rest.size()));
  close(fds[1]);
  loader.join();
  std::fclose(stream);
  EXPECT_EQ(loaded.outcome, LoadOutcome::readError);
}
#endif

#if !defined(_WIN32)
struct RecordedReads {
  ByteSource inner;
  std::vector<ReadRecord> reads;
};

long readAndRecord(void *context, char *into, std::size_t room) {
  auto &recorded = *static_cast<RecordedReads *>(context);
  const long got = recorded.inner.read(recorded.inner.context, into, room);
  if (got > 0) {
    recorded.reads.push_back({reinterpret_cast<std::uintptr_t>(into), room,
                              static_cast<std::size_t>(got)});
  }
  return got;
}

// The tool's source of a stream starts at the stream's offset (0 for a
// pipe), and the reader places its reads by it: the tool's reads of a file
// from part way in keep the reader's layout and fill the room offered, so
// they end where the reader's reads of a file do.
TEST(LoaderPromises, StreamSourceStartsAtTheStreamsOffset) {
  const std::string text =
      twoByteRecords(fileReadEnd(0, 2) + 2 * loaderReadAlignment);
  for (const std::size_t offset :
       {std::size_t{0}, std::size_t{1}, std::size_t{loaderReadAlignment + 7}}) {
    SCOPED_TRACE(offset);
    std::FILE *file = fileHolding(text, offset);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(lseek(fileno(file), static_cast<off_t>(offset), SEEK_SET),
              static_cast<off_t>(offset));
    RecordedReads recorded{streamSource(file), {}};
    EXPECT_EQ(recorded.inner.startOffset, offset);
    RomImage rom{};
    EXPECT_EQ(loadFromSource(
                  {readAndRecord, &recorded, recorded.inner.startOffset}, rom),
              LoadOutcome::ok);
    std::fclose(file);
    ASSERT_GE(recorded.reads.size(), 3U);
    EXPECT_TRUE(readsKeepTheLayout(recorded.reads, offset, toolReadBlocks));
    std::size_t end = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      end += recorded.reads[k].got;
      EXPECT_EQ(end, fileReadEnd(offset, k)) << "read " << k;
    }
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::FILE *stream = fdopen(fds[0], "r");
  EXPECT_EQ(streamSource(stream).startOffset, 0U);
  std::fclose(stream);
  close(fds[1]);
}
#endif

} // namespace
} // namespace kestro::test
