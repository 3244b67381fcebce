#include "streams.hpp"

#include <algorithm>
#include <random>

#include "srec/srec_loader.hpp"
#include "tool_runner.hpp"

#if !defined(_WIN32)
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

namespace kestro::test {

Loaded loadFromFile(std::string_view bytes, Loader loader) {
  Loaded result;
  std::FILE *file = scratchFile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return result;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  result.outcome =
      (loader != nullptr ? loader : loadObjectFile)(file, *result.rom);
  std::fclose(file);
  return result;
}

#if defined(_WIN32)
Loaded loadFromMemory(std::string bytes) { return loadFromFile(bytes); }
#else
Loaded loadFromMemory(std::string bytes) {
  Loaded result;
  bytes.push_back('\0'); // fmemopen wants a non-empty buffer
  std::FILE *file = fmemopen(bytes.data(), bytes.size() - 1, "r");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return result;
  }
  result.outcome = loadObjectFile(file, *result.rom);
  std::fclose(file);
  return result;
}

Loaded loadFromPipe(const std::string &bytes, std::uint32_t seed) {
  // The writer may outlive a load that stops early: EPIPE, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  Loaded result;
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&bytes, seed, fd = fds[1]] {
    std::mt19937 random(seed);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t chunk =
          std::min<std::size_t>(1 + random() % 1500, bytes.size() - done);
      const ssize_t wrote = write(fd, bytes.data() + done, chunk);
      if (wrote <= 0) {
        break; // the loader stopped reading (end record or error)
      }
      done += static_cast<std::size_t>(wrote);
    }
    close(fd);
  });
  std::FILE *file = fdopen(fds[0], "r");
  result.outcome = loadObjectFile(file, *result.rom);
  std::fclose(file);
  writer.join();
  return result;
}
#endif

::testing::AssertionResult sameLoad(const Loaded &expected,
                                    const Loaded &actual) {
  if (expected.outcome != actual.outcome) {
    return ::testing::AssertionFailure()
           << "outcome " << actual.outcome << ", expected " << expected.outcome;
  }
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
