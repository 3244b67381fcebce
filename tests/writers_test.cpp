// The word dump and lane Intel HEX texts, line by line.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#endif

#include "interrupting_signal.hpp"
#include "isa/instruction_set.hpp"
#include "output/lane_hex.hpp"
#include "output/output_file.hpp"
#include "output/rom_dat.hpp"
#include "rom_texts.hpp"

namespace kestro {
namespace {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string_view::npos) << "text ends without a line feed";
    if (end == std::string_view::npos) {
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> romDatLines(const RomImage &rom) {
  return splitLines(test::romDatText(rom));
}

std::vector<std::string> laneLines(const RomImage &rom, std::uint32_t romSize,
                                   int lane) {
  const std::string text = test::laneText(rom, romSize, lane);
  EXPECT_EQ(text.size(), romSize / 64 * 44 + 12);
  return splitLines(text);
}

// Bytes 01 02 03 04 at addresses 0 to 3, as one S1 record would load them.
RomImage workedExampleImage() {
  RomImage rom{};
  rom[0] = 0x01;
  rom[1] = 0x02;
  rom[2] = 0x03;
  rom[3] = 0x04;
  return rom;
}

constexpr std::uint32_t romSizes[] = {0x1000, 0x2000, 0x4000, 0x8000, 0x10000};

TEST(RomDat, LayoutOfWords) {
  RomImage rom = workedExampleImage();
  rom[0x1235] = 0xcd;
  rom[0xFFFF] = 0xAB;
  const std::vector<std::string> lines = romDatLines(rom);
  ASSERT_EQ(lines.size(), 16384u);
  EXPECT_EQ(lines[0], "01020304");
  EXPECT_EQ(lines[1], "00000000");
  EXPECT_EQ(lines[0x1234 / 4], "00CD0000"); // uppercase, lowest address first
  EXPECT_EQ(lines[16383], "000000AB");
}

TEST(RomDat, EmptyImageIsAllZeroWords) {
  RomImage rom{};
  std::string expected;
  for (int line = 0; line < 16384; ++line) {
    expected += "00000000\n";
  }
  EXPECT_EQ(test::romDatText(rom), expected);
}

// A whole image of random cells, where the writer works many cells per
// step.
TEST(RomDat, SpellsEveryCellAsPrintfDoes) {
  std::mt19937 random(9);
  RomImage rom{};
  for (std::size_t cell = 0; cell < rom.size(); ++cell) {
    rom[cell] = cell < 256 ? static_cast<std::uint32_t>(cell) : random() & 0xFF;
  }
  EXPECT_EQ(test::romDatText(rom), test::printfRomDat(rom));
}

TEST(LaneHex, WorkedExampleFirstRecords) {
  const RomImage rom = workedExampleImage();
  const char *firstLines[] = {
      ":1000000001000000000000000000000000000000ef",
      ":1000000002000000000000000000000000000000ee",
      ":1000000003000000000000000000000000000000ed",
      ":1000000004000000000000000000000000000000ec",
      ":1000000000000000000000000000000000000000f0",
      ":1000000000000000000000000000000000000000f0",
      ":1000000000000000000000000000000000000000f0",
      ":1000000000000000000000000000000000000000f0",
  };
  for (int lane = 0; lane < laneCount; ++lane) {
    SCOPED_TRACE(lane);
    const std::vector<std::string> lines = laneLines(rom, 0x1000, lane);
    ASSERT_EQ(lines.size(), 65u);
    EXPECT_EQ(lines[0], firstLines[lane]);
    EXPECT_EQ(lines[1], ":1000100000000000000000000000000000000000e0");
    EXPECT_EQ(lines[63], ":1003f00000000000000000000000000000000000fd");
    EXPECT_EQ(lines[64], ":00000001ff");
  }
}

TEST(LaneHex, LanesFourToSevenStartOneWordOn) {
  RomImage rom{};
  rom[4] = 0x5a;
  EXPECT_EQ(laneLines(rom, 0x1000, 0)[0],
            ":10000000005a000000000000000000000000000096");
  EXPECT_EQ(laneLines(rom, 0x1000, 4)[0],
            ":100000005a00000000000000000000000000000096");
}

// Below 64 KB the last byte of lanes 4..7 is the cell just past the ROM.
TEST(LaneHex, LastByteOfUpperLanesComesFromPastTheRom) {
  for (const std::uint32_t romSize : {0x1000u, 0x8000u}) {
    RomImage rom{};
    for (int lane = 4; lane < 8; ++lane) {
      rom[romSize + lane - 4] = 0xA0 + lane;
    }
    for (int lane = 0; lane < laneCount; ++lane) {
      SCOPED_TRACE(lane);
      const std::vector<std::string> lines = laneLines(rom, romSize, lane);
      const std::string &last = lines[lines.size() - 2];
      const std::string byte = last.substr(last.size() - 4, 2);
      if (lane >= 4) {
        char want[3];
        std::snprintf(want, sizeof want, "%02x", (0xA0u + lane) & 0xFFu);
        EXPECT_EQ(byte, want);
      } else {
        EXPECT_EQ(byte, "00");
      }
    }
  }
}

// With -64 those cells lie past the image and read as 0.
TEST(LaneHex, FullRomUpperLanesEndInZero) {
  RomImage rom;
  rom.fill(0xFF);
  for (int lane = 0; lane < laneCount; ++lane) {
    SCOPED_TRACE(lane);
    const std::vector<std::string> lines = laneLines(rom, 0x10000, lane);
    ASSERT_EQ(lines.size(), 1025u);
    const std::string expected =
        lane < 4 ? ":103ff000" + std::string(32, 'f') + "d1"
                 : ":103ff000" + std::string(30, 'f') + "00d0";
    EXPECT_EQ(lines[1023], expected);
  }
}

// Every record of every lane, for every size: its address, its digits, and
// the sum of all record bytes 0 mod 256. The data bytes are checked against
// srec_cat's lanes below and in the oracle tests.
TEST(LaneHex, RecordsMatchLaneDefinition) {
  std::mt19937 random(20261222);
  RomImage rom{};
  for (auto &cell : rom) {
    cell = random() & 0xFF;
  }
  auto byteAt = [](const std::string &line, std::size_t position) {
    return std::stoul(line.substr(position, 2), nullptr, 16);
  };
  for (const std::uint32_t romSize : romSizes) {
    for (int lane = 0; lane < laneCount; ++lane) {
      SCOPED_TRACE(testing::Message()
                   << "size " << romSize << " lane " << lane);
      const std::vector<std::string> lines = laneLines(rom, romSize, lane);
      ASSERT_EQ(lines.size(), romSize / 64 + 1);
      for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::string &line = lines[k];
        ASSERT_EQ(line.size(), 43u);
        ASSERT_EQ(line.substr(0, 3), ":10");
        char address[17];
        std::snprintf(address, sizeof address, "%04zx", 16 * k);
        ASSERT_EQ(line.substr(3, 4), address);
        ASSERT_EQ(line.substr(7, 2), "00");
        ASSERT_EQ(line.find_first_not_of("0123456789abcdef", 1),
                  std::string::npos);
        unsigned sum = 0;
        for (std::size_t p = 1; p < line.size(); p += 2) {
          sum += byteAt(line, p);
        }
        ASSERT_EQ(sum % 256, 0u) << line;
      }
      EXPECT_EQ(lines.back(), ":00000001ff");
    }
  }
}

// Records of the same image cut by srec_cat (-split 4 q 1, lanes 4..7 one
// word on) and written out as Intel HEX with the standard checksum: the
// first, middle and last records, the last byte of lanes 4..7 from just past
// a 4 KB ROM and from past the image.
TEST(LaneHex, RecordsMatchSrecCatLanes) {
  std::mt19937 random(20261222);
  RomImage rom{};
  for (auto &cell : rom) {
    cell = random() & 0xFF;
  }
  const struct {
    std::uint32_t romSize;
    int lane;
    std::size_t record;
    const char *line;
  } rows[] = {
      {0x1000, 0, 0, ":1000000017eefaa8e49736fe77c2cde75b6d7499d8"},
      {0x1000, 3, 63, ":1003f00050ab4e1b792baf12197e508873e5eebac5"},
      {0x1000, 4, 63, ":1003f00030bc382dee856cc0da09f942391c14eb9b"},
      {0x1000, 7, 63, ":1003f000ab4e1b792baf12197e508873e5eebaa273"},
      {0x2000, 1, 100, ":10064000b7eb2fb99ed821064822029451e6f40652"},
      {0x8000, 5, 511, ":101ff000dc00f8411930208219f91ffdcbccf15bd0"},
      {0x10000, 2, 1023, ":103ff000e62fb70e8746a731af90b4c2f730a75669"},
      {0x10000, 4, 512, ":102000005302e9d33b96fc064ffa9d4884c545111f"},
      {0x10000, 6, 1023, ":103ff0002fb70e8746a731af90b4c2f730a756004f"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << "size " << row.romSize << " lane "
                                    << row.lane << " record " << row.record);
    EXPECT_EQ(laneLines(rom, row.romSize, row.lane)[row.record], row.line);
  }
}

#if !defined(_WIN32)
// True when `fd` is no longer open.
bool isClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// writeAndClose into a pipe, with a text four times what the pipe holds,
// so that it goes out in partial writes: every byte arrives, also when
// signals without SA_RESTART interrupt the writes while the reader waits;
// a pipe without a reader and a full device fail. The descriptor is closed
// every time.
TEST(WriteAndClose, WritesEverythingOrFailsAndAlwaysCloses) {
  std::string text(4 * 65536 + 17, 'x');
  for (std::size_t i = 0; i < text.size(); i += 4093) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  const test::InterruptingSignal usr1; // write() returns early
  ASSERT_TRUE(usr1.installed);
  // A pipe without a reader fails the write instead of killing the test.
  const auto beforePipe = std::signal(SIGPIPE, SIG_IGN);

  enum class Reader { drains, interrupts, gone };
  for (const Reader reader :
       {Reader::drains, Reader::interrupts, Reader::gone}) {
    SCOPED_TRACE(static_cast<int>(reader));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    if (reader == Reader::gone) {
      close(fds[0]);
      EXPECT_FALSE(writeAndClose(fds[1], text.data(), text.size()));
      EXPECT_TRUE(isClosed(fds[1]));
      continue;
    }
    test::signalsTaken = 0;
    bool written = false;
    bool closed = false;
    std::thread writer([&] {
      written = writeAndClose(fds[1], text.data(), text.size());
      closed = isClosed(fds[1]);
    });
    if (reader == Reader::interrupts) {
      // The writer waits in write() on the full pipe, which nobody reads
      // yet; each signal interrupts it. Sleeping only gives it time to get
      // there.
      for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pthread_kill(writer.native_handle(), SIGUSR1);
      }
    }
    // Everything up to the end of the file, which the writer's close makes;
    // 10 s without a byte counts as a writer that never closes.
    std::string received;
    pollfd ready{fds[0], POLLIN, 0};
    while (poll(&ready, 1, 10000) == 1) {
      char block[4096];
      const ssize_t got = read(fds[0], block, sizeof block);
      if (got <= 0) {
        break;
      }
      received.append(block, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(received == text) << received.size() << " bytes arrived";
    if (reader == Reader::interrupts) {
      EXPECT_GT(test::signalsTaken, 0);
    }
  }
  std::signal(SIGPIPE, beforePipe);

  const int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_FALSE(writeAndClose(full, text.data(), text.size()));
    EXPECT_TRUE(isClosed(full));
  }
}
#endif

} // namespace
} // namespace kestro
