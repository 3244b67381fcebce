// The hex module: the plain variant against the C library's own readings
// and spellings, then every variant this CPU runs against the plain one,
// byte for byte, on the same tables and seeded random inputs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hex/hex.hpp"
#include "isa/instruction_set.hpp"

namespace kestro {
namespace {

constexpr RomCell untouched = 0xA5;
constexpr char outGuard = '#';

const InstructionSet &plain() { return instructionSets().front(); }

// A hexadecimal digit as the C library reads one (0x80 and above are none).
bool isDigitByte(int c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 && std::isxdigit(byte) != 0;
}

// The bytes that are no hexadecimal digit.
std::vector<char> nonDigits() {
  std::vector<char> bytes;
  for (int c = 0; c < 256; ++c) {
    if (!isDigitByte(c)) {
      bytes.push_back(static_cast<char>(c));
    }
  }
  return bytes;
}

// 2n digits of random bytes; each digit in the case `style` says: 'U'
// upper, 'l' lower, 'm' either at random.
std::vector<char> randomDigits(std::mt19937 &random, std::size_t n,
                               char style) {
  static constexpr char upper[] = "0123456789ABCDEF";
  static constexpr char lower[] = "0123456789abcdef";
  std::vector<char> digits(2 * n);
  for (char &digit : digits) {
    const bool useLower = style == 'l' || (style == 'm' && (random() & 1));
    digit = (useLower ? lower : upper)[random() & 0xF];
  }
  return digits;
}

struct Decoded {
  std::size_t stored;
  std::vector<RomCell> cells; // n cells and a guard of 16 beyond
};

// `digits` is exactly 2n long, so a read past it is out of bounds for the
// sanitizers.
Decoded decode(const InstructionSet &variant, const std::vector<char> &digits) {
  const std::size_t n = digits.size() / 2;
  Decoded result{0, std::vector<RomCell>(n + 16, untouched)};
  result.stored = variant.loader.decode(digits.data(), n, result.cells.data());
  return result;
}

::testing::AssertionResult sameDecoding(const InstructionSet &variant,
                                        const std::vector<char> &digits) {
  const Decoded want = decode(plain(), digits);
  const Decoded got = decode(variant, digits);
  if (got.stored != want.stored) {
    return ::testing::AssertionFailure()
           << "stored " << got.stored << ", plain stored " << want.stored;
  }
  for (std::size_t i = 0; i < want.cells.size(); ++i) {
    if (got.cells[i] != want.cells[i]) {
      return ::testing::AssertionFailure()
             << "cell " << i << " holds " << int{got.cells[i]} << ", plain "
             << int{want.cells[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

// Random cells; the first 256 carry every byte value.
std::vector<RomCell> randomCells(std::mt19937 &random, std::size_t count) {
  std::vector<RomCell> cells(count);
  for (std::size_t i = 0; i < count; ++i) {
    cells[i] = static_cast<RomCell>(i < 256 ? i : random());
  }
  return cells;
}

std::string spellWords(const InstructionSet &variant,
                       const std::vector<RomCell> &cells) {
  const std::size_t words = cells.size() / 4;
  std::string out(9 * words + 32, outGuard);
  variant.spell.words(cells.data(), words, out.data());
  return out;
}

struct Spelt {
  unsigned sum;
  std::string text; // 32 digits and a guard beyond
};

Spelt spellStride4(const InstructionSet &variant, const RomCell *cells) {
  Spelt result{0, std::string(64, outGuard)};
  variant.spell.stride4(cells, 1, 32, result.text.data(), &result.sum);
  return result;
}

// `groups` groups spelt `outStride` bytes apart, the gaps left as they were,
// and their sums.
struct SpeltGroups {
  std::vector<unsigned> sums;
  std::string text;
};

SpeltGroups spellGroups(const InstructionSet &variant, const RomCell *cells,
                        std::size_t groups, std::size_t outStride) {
  SpeltGroups result{std::vector<unsigned>(groups + 1, 0xDEAD),
                     std::string(groups * outStride + 32, outGuard)};
  variant.spell.stride4(cells, groups, outStride, result.text.data(),
                        result.sums.data());
  return result;
}

TEST(HexPlain, DecodesEveryPairAsStrtolReadsIt) {
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const char pair[3] = {static_cast<char>(high), static_cast<char>(low),
                            '\0'};
      const bool digits = isDigitByte(high) && isDigitByte(low);
      RomCell cell = untouched;
      const std::size_t stored = plain().loader.decode(pair, 1, &cell);
      ASSERT_EQ(stored, digits ? 1u : 0u) << high << ' ' << low;
      ASSERT_EQ(cell, digits ? std::strtol(pair, nullptr, 16) : untouched)
          << high << ' ' << low;
      ASSERT_EQ(hexPairValue(pair),
                digits ? std::strtol(pair, nullptr, 16) : -1);
    }
  }
}

// strtoll's reading of the first `pairs` digit pairs of `text`, or -1 when
// one of those digits is no hexadecimal digit. (long long: a long of 32 bits
// cannot hold 8 digits.)
long long strtollField(const char *text, unsigned pairs) {
  const std::string field(text, std::size_t{2} * pairs);
  for (const char c : field) {
    if (!isDigitByte(c)) {
      return -1;
    }
  }
  return std::strtoll(field.c_str(), nullptr, 16);
}

// The field reader takes all 8 bytes as one word: every byte value at every
// position, inside the field (a bad digit) and beyond it (ignored).
TEST(HexPlain, ReadsFieldsAsStrtolDoes) {
  std::mt19937 random(5);
  for (int round = 0; round < 64; ++round) {
    const std::vector<char> base = randomDigits(random, 4, "Ulm"[round % 3]);
    for (std::size_t position = 0; position < base.size(); ++position) {
      for (int c = 0; c < 256; ++c) {
        std::vector<char> text = base;
        text[position] = static_cast<char>(c);
        for (unsigned pairs = 1; pairs <= 4; ++pairs) {
          ASSERT_EQ(hexFieldValue(text.data(), pairs),
                    strtollField(text.data(), pairs))
              << std::string(text.begin(), text.end()) << " pairs " << pairs;
        }
      }
    }
  }
}

TEST(HexPlain, DecodeStopsAtTheFirstBadPair) {
  const struct {
    std::string_view digits;
    std::vector<RomCell> stored;
  } rows[] = {
      {"", {}},
      {"0aFf", {0x0A, 0xFF}},
      {"G0aFf", {}},
      {"0aFG", {0x0A}},
      {"0aF\x80", {0x0A}},
      {"0a F", {0x0A}},
      {{"0a\0F", 4}, {0x0A}},
      {"01020g04", {0x01, 0x02}},
      {"01020304", {0x01, 0x02, 0x03, 0x04}},
  };
  for (const auto &row : rows) {
    const std::size_t n = row.digits.size() / 2;
    std::vector<RomCell> cells(n + 1, untouched);
    EXPECT_EQ(plain().loader.decode(row.digits.data(), n, cells.data()),
              row.stored.size())
        << row.digits;
    std::vector<RomCell> want = row.stored;
    want.resize(n + 1, untouched);
    EXPECT_EQ(cells, want) << row.digits;
  }
}

// rom.dat's words in uppercase, the lane files' digits in lowercase.
TEST(HexPlain, SpellsAsPrintfDoes) {
  std::mt19937 random(3);
  const std::vector<RomCell> cells = randomCells(random, 256);
  std::string words;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", unsigned{cells[i]});
    words += pair;
    if (i % 4 == 3) {
      words += '\n';
    }
  }
  EXPECT_EQ(spellWords(plain(), cells), words + std::string(32, outGuard));

  for (std::size_t first = 0; first + 64 <= cells.size(); first += 3) {
    std::string digits;
    unsigned sum = 0;
    for (std::size_t j = 0; j < 16; ++j) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", unsigned{cells[first + 4 * j]});
      digits += pair;
      sum += cells[first + 4 * j];
    }
    const Spelt spelt = spellStride4(plain(), &cells[first]);
    EXPECT_EQ(spelt.text, digits + std::string(32, outGuard));
    EXPECT_EQ(spelt.sum, sum);
  }

  // Several groups in one call: each as spelt alone, at its stride, the
  // bytes between them and the sum past the last untouched.
  constexpr std::size_t stride = 44;
  const std::size_t groups = (cells.size() - 3) / 64;
  const SpeltGroups spelt = spellGroups(plain(), &cells[3], groups, stride);
  for (std::size_t g = 0; g < groups; ++g) {
    const Spelt alone = spellStride4(plain(), &cells[3 + 64 * g]);
    EXPECT_EQ(spelt.text.substr(g * stride, 32), alone.text.substr(0, 32));
    EXPECT_EQ(spelt.text.substr(g * stride + 32, stride - 32),
              std::string(stride - 32, outGuard));
    EXPECT_EQ(spelt.sums[g], alone.sum);
  }
  EXPECT_EQ(spelt.sums[groups], 0xDEADu);
}

// Each vector variant against the plain one.
class EveryVariant : public ::testing::TestWithParam<std::size_t> {
protected:
  [[nodiscard]] const InstructionSet &variant() const {
    return instructionSets()[GetParam()];
  }
};

TEST_P(EveryVariant, DecodesGoodRunsOfEveryLength) {
  std::mt19937 random(17);
  for (std::size_t n = 0; n <= 300; ++n) {
    for (const char style : {'U', 'l', 'm'}) {
      ASSERT_TRUE(sameDecoding(variant(), randomDigits(random, n, style)))
          << n << " bytes, case " << style;
    }
  }
}

// Each non-digit byte in turn at each digit position of every length:
// every position of a vector step, of the overlapping last step and of a
// short run.
TEST_P(EveryVariant, StopsAtABadDigitAnywhere) {
  std::mt19937 random(23);
  const std::vector<char> bad = nonDigits();
  std::size_t next = 0;
  for (std::size_t n = 1; n <= 300; ++n) {
    const std::vector<char> good = randomDigits(random, n, 'm');
    for (std::size_t position = 0; position < 2 * n; ++position) {
      std::vector<char> digits = good;
      digits[position] = bad[next++ % bad.size()];
      ASSERT_TRUE(sameDecoding(variant(), digits))
          << n << " bytes, byte " << int{digits[position]} << " at digit "
          << position;
    }
  }
}

// Every non-digit byte at every position of runs up to three 16-byte steps.
TEST_P(EveryVariant, StopsAtEveryNonDigitByte) {
  std::mt19937 random(29);
  for (std::size_t n = 1; n <= 48; ++n) {
    const std::vector<char> good = randomDigits(random, n, 'm');
    for (std::size_t position = 0; position < 2 * n; ++position) {
      for (const char c : nonDigits()) {
        std::vector<char> digits = good;
        digits[position] = c;
        ASSERT_TRUE(sameDecoding(variant(), digits))
            << n << " bytes, byte " << int{c} << " at digit " << position;
      }
    }
  }
}

TEST_P(EveryVariant, SpellsWordsAsPlainDoes) {
  std::mt19937 random(31);
  for (std::size_t words = 0; words <= 300; ++words) {
    const std::vector<RomCell> cells = randomCells(random, 4 * words);
    ASSERT_EQ(spellWords(variant(), cells), spellWords(plain(), cells))
        << words << " words";
  }
}

TEST_P(EveryVariant, SpellsEveryFourthCellAsPlainDoes) {
  std::mt19937 random(37);
  for (int round = 0; round < 200; ++round) {
    const std::vector<RomCell> cells = randomCells(random, 256 + 64);
    for (std::size_t first = 0; first + 64 <= cells.size(); first += 5) {
      const Spelt want = spellStride4(plain(), &cells[first]);
      const Spelt got = spellStride4(variant(), &cells[first]);
      ASSERT_EQ(got.text, want.text) << first;
      ASSERT_EQ(got.sum, want.sum) << first;
    }
    // Many groups in one call, as the lane writer makes it.
    const std::size_t groups = round % 5;
    const SpeltGroups want =
        spellGroups(plain(), cells.data() + round % 7, groups, 44);
    const SpeltGroups got =
        spellGroups(variant(), cells.data() + round % 7, groups, 44);
    ASSERT_EQ(got.text, want.text) << groups;
    ASSERT_EQ(got.sums, want.sums) << groups;
  }
}

// None in a build without vector variants.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryVariant);
INSTANTIATE_TEST_SUITE_P(Hex, EveryVariant,
                         ::testing::Range(std::size_t{1},
                                          instructionSets().size()),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                           return std::string(
                               instructionSets()[info.param].name);
                         });

} // namespace
} // namespace kestro
