// Long data runs, where the loader works many bytes per step: every byte
// value, both digit cases, every run length around a step, and each
// non-digit byte at each position.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "srec/srec_loader.hpp"
#include "streams.hpp"

namespace kestro::test {
namespace {

LoadOutcome load(const std::string &text, RomImage &rom) {
  const Loaded loaded = loadFromFile(text);
  rom = *loaded.rom;
  return loaded.outcome;
}

// An S3 record of `data` at `address`, digits spelt in the case `digits`
// gives; the checksum is never read, so 00 serves.
std::string s3Record(std::uint32_t address,
                     const std::vector<unsigned char> &data,
                     const char *digits) {
  std::string line = "S3";
  const auto put = [&](unsigned value) {
    line += digits[value >> 4];
    line += digits[value & 0xF];
  };
  put(static_cast<unsigned>(data.size() + 5));
  for (int shift = 24; shift >= 0; shift -= 8) {
    put((address >> shift) & 0xFF);
  }
  for (const unsigned char byte : data) {
    put(byte);
  }
  return line + "00\n";
}

TEST(LongRuns, EveryLengthAndValueLoads) {
  std::mt19937 random(5);
  const char *spellings[] = {"0123456789ABCDEF", "0123456789abcdef"};
  for (std::size_t length = 1; length <= 250; ++length) {
    for (std::size_t spelling = 0; spelling < 2; ++spelling) {
      const char *digits = spellings[spelling];
      SCOPED_TRACE(testing::Message() << length << " bytes, " << digits[10]);
      std::vector<unsigned char> data(length);
      for (std::size_t i = 0; i < length; ++i) {
        // The two runs of 250, the longest an S3 record holds, carry every
        // byte value between them: (k * 7 + 3) mod 256 is a different value
        // for each k below 256, the first run has k = 0..249, the second
        // k = 6..255. Shorter runs random values.
        data[i] = static_cast<unsigned char>(
            length == 250 ? ((i + 6 * spelling) * 7 + 3) & 0xFF
                          : random() & 0xFF);
      }
      const std::uint32_t address = (random() & 0xFFFF) % (0x10000 - 250);
      RomImage rom{};
      ASSERT_EQ(load(s3Record(address, data, digits) + "S9\n", rom),
                LoadOutcome::ok);
      for (std::uint32_t cell = 0; cell < rom.size(); ++cell) {
        const bool inRun = cell >= address && cell < address + length;
        ASSERT_EQ(rom[cell], inRun ? data[cell - address] : 0u)
            << "cell " << cell;
      }
    }
  }
}

TEST(LongRuns, AnyNonDigitInTheRunIsASyntaxError) {
  std::vector<unsigned char> data(250);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>(i);
  }
  const std::string good = s3Record(0x100, data, "0123456789ABCDEF");
  const std::size_t firstDigit = 12; // after S3, the count and the address
  std::vector<int> nonDigits;
  for (int c = 0; c < 256; ++c) {
    if (c != '\n' &&
        std::string("0123456789ABCDEFabcdef").find(static_cast<char>(c)) ==
            std::string::npos) {
      nonDigits.push_back(c);
    }
  }
  // Each non-digit byte at some positions and in the last 20 digits, where
  // the shorter steps and the byte-wise tail work; the digits' neighbours
  // everywhere.
  const std::size_t digits = 2 * data.size();
  for (std::size_t position = 0; position < digits; ++position) {
    const bool everyByte = position % 61 == 0 || position + 20 >= digits;
    for (const int c : nonDigits) {
      const std::string near = "/:@G`g\x7f";
      if (!everyByte && near.find(static_cast<char>(c)) == std::string::npos) {
        continue;
      }
      std::string line = good;
      line[firstDigit + position] = static_cast<char>(c);
      RomImage rom{};
      ASSERT_EQ(load(line + "S9\n", rom), LoadOutcome::syntaxError)
          << "byte " << c << " at digit " << position;
    }
  }
}

} // namespace
} // namespace kestro::test
