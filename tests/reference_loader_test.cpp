// The tool's loader against the plain reference loader, on crafted and on
// seeded random and mutated inputs, through a file, a memory stream and a
// pipe fed in random chunks.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

struct Loaded {
  int outcome = -1;
  std::unique_ptr<RomImage> rom = std::make_unique<RomImage>();
};

using Loader = int (*)(std::FILE *, RomImage &);

Loaded loadFromFile(const std::string &bytes, Loader loader) {
  Loaded result;
  std::FILE *file = scratchFile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) {
    return result;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  result.outcome = loader(file, *result.rom);
  std::fclose(file);
  return result;
}

// fmemopen() streams have no descriptor: the loader's stdio read path.
Loaded loadFromMemory(std::string bytes) {
#if defined(_WIN32)
  // No fmemopen(); the loader reads every stream by its descriptor there.
  return loadFromFile(bytes, loadObjectFile);
#else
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
#endif
}

#if !defined(_WIN32)
// A pipe written in chunks of random size, so pieces straddle reads.
Loaded loadFromPipe(const std::string &bytes, std::uint32_t seed) {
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
    return ::testing::AssertionFailure() << "outcome " << actual.outcome
                                         << ", reference " << expected.outcome;
  }
  for (std::size_t cell = 0; cell < romImageBytes; ++cell) {
    if ((*expected.rom)[cell] != (*actual.rom)[cell]) {
      return ::testing::AssertionFailure()
             << "cell " << cell << " holds " << (*actual.rom)[cell]
             << ", reference " << (*expected.rom)[cell];
    }
  }
  return ::testing::AssertionSuccess();
}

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

// Crafted cases with the outcome the loading rules give; both loaders must
// agree with it, so a rule misread in either one shows.
struct Case {
  const char *name;
  std::string input;
  int outcome;
};

std::string repeat(char c, std::size_t count) {
  std::string text(count, c);
  return text;
}

// An S1 record at 0000 with one byte 0xAB, padded in front with blanks to
// `width` characters before its line feed.
std::string paddedRecord(std::size_t width) {
  const std::string record = "S1040000AB50";
  return repeat(' ', width - record.size()) + record + "\n";
}

TEST(ReferenceLoaderTest, CraftedCasesGiveTheRuleOutcome) {
  const std::vector<Case> cases{
      {"empty file", "", 0},
      {"one record and S9", "S107000001020304EE\nS9030000FC\n", 0},
      {"blank line", "S107000001020304EE\n\nS9030000FC\n", 1},
      {"only blanks", "   \t\n", 1},
      {"lower case s", "s107000001020304EE\n", 1},
      {"S4", "S4030000FC\n", 1},
      {"S6", "S6030000FC\n", 1},
      {"junk after S9", "S9030000FC\ngarbage\n", 0},
      {"S0 and S5 without content", "S0\nS5\n", 0},
      {"count only", "S103\n", 1},
      {"count 03 needs address", "S1030000\n", 0},
      {"FFFF stored", "S104FFFFAB52\n", 0},
      {"FFFF then out of range", "S105FFFFABCD00\n", 2},
      {"S2 at 10000", "S205010000AB00\n", 2},
      {"bad digit beats range", "S205010000XB00\n", 1},
      {"line ends inside data", "S107000001020\n", 1},
      {"checksum missing", "S107000001020304\n", 0},
      {"checksum cut short", "S1070000010203040", 0},
      {"surplus ignored", "S1040000ABCDEF0123\n", 0},
      {"records overlap", "S1050000AABB00\nS1040001CC00\n", 0},
      {"blank inside fields", "S1 07000001020304EE\n", 1},
      {"byte 0x80 in data",
       "S1040000\x80"
       "1\n",
       1},
      {"NUL in data", std::string("S1040000A\0B\n", 12), 1},
      {"NUL after data", std::string("S1040000AB\0zz\nS9\n", 17), 0},
      {"count digit at end of file", "S1", 1},
      {"one count digit at end of file", "S10", 1},
      {"CR LF endings", "S107000001020304EE\r\nS9030000FC\r\n", 0},
      {"998 characters and LF", paddedRecord(998), 0},
      {"999 characters: LF alone follows", paddedRecord(999), 1},
      {"999-character end record", repeat(' ', 997) + "S9\n", 0},
      {"1000 characters: the rest is no record", paddedRecord(1000), 1},
      {"long S0 line: its rest is no record", "S0" + repeat('0', 1200) + "\n",
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded reference = loadFromFile(c.input, referenceLoad);
    EXPECT_EQ(reference.outcome, c.outcome) << "reference loader";
    EXPECT_TRUE(sameLoad(reference, loadFromFile(c.input, loadObjectFile)));
    EXPECT_TRUE(sameLoad(reference, loadFromMemory(c.input)));
#if !defined(_WIN32)
    EXPECT_TRUE(sameLoad(reference, loadFromPipe(c.input, 1)));
#endif
  }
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
    EXPECT_TRUE(sameLoad(reference, loadFromFile(input, loadObjectFile)));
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
#if !defined(_WIN32)
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr); // the pipe writer outlives a stop
#endif
  std::array<int, 3> outcomes{};
  constexpr std::uint32_t inputs = 4000;
  for (std::uint32_t seed = 0; seed < inputs; ++seed) {
    InputMaker maker(seed);
    const std::string input = maker.file();
    const Loaded reference = loadFromFile(input, referenceLoad);
    ASSERT_GE(reference.outcome, 0);
    ASSERT_LE(reference.outcome, 2);
    ++outcomes[static_cast<std::size_t>(reference.outcome)];
    ASSERT_TRUE(sameLoad(reference, loadFromFile(input, loadObjectFile)))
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
