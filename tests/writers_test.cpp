// The word dump and lane Intel HEX texts, line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "output/lane_hex.hpp"
#include "output/rom_dat.hpp"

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
  static RomDatText text;
  formatRomDat(rom, text);
  return splitLines({text.data(), text.size()});
}

std::vector<std::string> laneLines(const RomImage &rom, std::uint32_t romSize,
                                   int lane) {
  static LaneText text;
  const std::size_t size = formatLane(rom, romSize, lane, text);
  EXPECT_EQ(size, romSize / 64 * 44 + 12);
  return splitLines({text.data(), size});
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
  static RomDatText text;
  formatRomDat(rom, text);
  std::string expected;
  for (int line = 0; line < 16384; ++line) {
    expected += "00000000\n";
  }
  EXPECT_EQ(std::string_view(text.data(), text.size()), expected);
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
        std::snprintf(want, sizeof want, "%02x", 0xA0 + lane);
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

// Every record of every lane, for every size, against the lane definition:
// byte i of lane q is cell 4i + q; the sum of all record bytes is 0 mod 256.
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
        for (std::size_t j = 0; j < 16; ++j) {
          const std::size_t cell = 4 * (16 * k + j) + lane;
          const unsigned want = cell < rom.size() ? rom[cell] : 0;
          ASSERT_EQ(byteAt(line, 9 + 2 * j), want) << "record " << k;
        }
      }
      EXPECT_EQ(lines.back(), ":00000001ff");
    }
  }
}

} // namespace
} // namespace kestro
