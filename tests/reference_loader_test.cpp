// The tool's loader against the plain reference loader, on the fixture files
// and on seeded random and mutated inputs, through a file, a memory stream
// and a pipe fed in random chunks. The crafted rows, run through both
// loaders, are in loader_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"
#include "streams.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

std::string printable(const std::string &bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 300)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return bytes.size() > 300 ? out + "..." : out;
}

// The fixture files (also the fuzzer's seed corpus) through both loaders.
TEST(ReferenceLoaderTest, FixtureFilesLoadAlike) {
  struct Fixture {
    const char *name;
    int outcome;
  };
  const Fixture fixtures[]{
      {"four_bytes_s9.s19", 0},       {"s2_crlf_s8.s19", 0},
      {"s3_header_s7.s19", 0},        {"range_error_at_ffff.s19", 2},
      {"long_line_1000_plus.s19", 1},
  };
  for (const Fixture &fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string input =
        readFile(std::filesystem::path(KESTRO_FIXTURES) / fixture.name);
    ASSERT_FALSE(input.empty());
    const Loaded reference = loadFromFile(input, referenceLoad);
    EXPECT_EQ(reference.outcome, fixture.outcome);
    EXPECT_TRUE(sameLoad(reference, loadFromFile(input)));
  }
}

// ---- random inputs ----------------------------------------------------------

class InputMaker {
public:
  explicit InputMaker(std::uint32_t seed) : random(seed) {}

  std::string file() {
    std::string text;
    const int records = static_cast<int>(below(30));
    for (int i = 0; i < records; ++i) {
      text += record();
    }
    if (below(3) != 0) {
      text += pick({"S9030000FC", "S804000000FB", "S70500000000FA", "S9"}) +
              lineEnd();
      if (below(2) == 0) {
        text += record(); // never read
      }
    }
    const int mutations = below(3) == 0 ? 0 : static_cast<int>(1 + below(6));
    for (int i = 0; i < mutations; ++i) {
      mutate(text);
    }
    return text;
  }

private:
  std::mt19937 random;

  std::uint32_t below(std::uint32_t bound) { return random() % bound; }

  std::string pick(std::initializer_list<const char *> choices) {
    return *(choices.begin() +
             below(static_cast<std::uint32_t>(choices.size())));
  }

  std::string hexDigits(std::uint32_t value, int digits) {
    static constexpr char upper[] = "0123456789ABCDEF";
    static constexpr char lower[] = "0123456789abcdef";
    const char *set = below(4) == 0 ? lower : upper;
    std::string out;
    for (int i = digits - 1; i >= 0; --i) {
      out += set[(value >> (4 * i)) & 0xF];
    }
    return out;
  }

  std::string lineEnd() {
    switch (below(8)) {
    case 0:
      return "\r\n";
    case 1:
      return " junk\n";
    default:
      return "\n";
    }
  }

  std::uint32_t address(int digits) {
    const std::uint32_t limit =
        digits == 8 ? 0xFFFFFFFF : (1u << (4 * digits)) - 1;
    switch (below(6)) {
    case 0:
      return 0xFFF0 + below(16); // near the top of the image
    case 1:
      return std::min<std::uint32_t>(limit, 0x10000 + below(4));
    case 2:
      return limit - below(4);
    default:
      return below(std::min<std::uint32_t>(limit, 0xFFFF) + 1);
    }
  }

  std::string record() {
    const std::string kind =
        pick({"1", "1", "1", "2", "2", "3", "3", "0", "5", "4", "6"});
    std::string text = below(6) == 0 ? pick({" ", "\t", "  \t ", "\v\f"}) : "";
    text += "S" + kind;
    if (kind == "0" || kind == "5" || kind == "4" || kind == "6") {
      return text + "03000" + hexDigits(below(256), 1) + lineEnd();
    }
    const int digits = 2 * (kind[0] - '0' + 1);
    std::uint32_t data = below(5) == 0 ? below(253) : below(24);
    std::uint32_t count = digits / 2 + data + 1;
    if (count > 255) {
      count = 255;
      data = count - digits / 2 - 1;
    }
    if (below(8) == 0) {
      count = below(256); // disagrees with the data that follows
    }
    text += hexDigits(count, 2) + hexDigits(address(digits), digits);
    for (std::uint32_t i = 0; i < data; ++i) {
      text += hexDigits(below(256), 2);
    }
    text += hexDigits(below(256), 2); // checksum, never verified
    if (below(25) == 0) {
      // Padding that pushes the line across the 999-character piece limit.
      const std::size_t width = 990 + below(20);
      if (text.size() < width) {
        text.insert(0, std::string(width - text.size(), ' '));
      }
    }
    if (below(30) == 0) {
      text += std::string(900 + below(300), 'Z'); // junk after the data
    }
    return text + lineEnd();
  }

  void mutate(std::string &text) {
    static const std::string oddBytes{'\0', '\x80', '\xFF', '\r', '\n',
                                      ' ',  '\t',   'S',    '0',  'f'};
    const std::size_t at =
        text.empty() ? 0 : below(static_cast<std::uint32_t>(text.size()));
    switch (below(5)) {
    case 0: // replace a byte
      if (!text.empty()) {
        text[at] =
            below(2) == 0 ? oddBytes[below(10)] : static_cast<char>(below(256));
      }
      break;
    case 1: // insert a byte
      text.insert(at, 1, oddBytes[below(10)]);
      break;
    case 2: // delete a byte
      if (!text.empty()) {
        text.erase(at, 1);
      }
      break;
    case 3: // truncate
      text.resize(at);
      break;
    default: // duplicate a stretch, making a line longer
      text.insert(at, text.substr(at, below(1200)));
      break;
    }
  }
};

TEST(ReferenceLoaderTest, RandomAndMutatedInputsLoadAlike) {
  std::array<int, 3> outcomes{};
  constexpr std::uint32_t inputs = 4000;
  for (std::uint32_t seed = 0; seed < inputs; ++seed) {
    InputMaker maker(seed);
    const std::string input = maker.file();
    const Loaded reference = loadFromFile(input, referenceLoad);
    ASSERT_GE(reference.outcome, 0);
    ASSERT_LE(reference.outcome, 2);
    ++outcomes[static_cast<std::size_t>(reference.outcome)];
    ASSERT_TRUE(sameLoad(reference, loadFromFile(input)))
        << "file, seed " << seed << ": " << printable(input);
    ASSERT_TRUE(sameLoad(reference, loadFromMemory(input)))
        << "memory stream, seed " << seed << ": " << printable(input);
#if !defined(_WIN32)
    if (seed % 8 == 0) {
      ASSERT_TRUE(sameLoad(reference, loadFromPipe(input, seed)))
          << "pipe, seed " << seed << ": " << printable(input);
    }
#endif
  }
  // The generator must reach every outcome often, or the comparison is weak.
  for (const int count : outcomes) {
    EXPECT_GT(count, static_cast<int>(inputs / 20));
  }
}

} // namespace
} // namespace kestro::test
