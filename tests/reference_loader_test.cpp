// The tool's loader against the plain reference loader, on the fixture files
// and on seeded random and mutated inputs, through a file, a memory stream
// and a pipe fed in random chunks. The crafted rows, run through both
// loaders, are in loader_cases.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "generator.hpp"
#include "reference_loader.hpp"
#include "srec/srec_loader.hpp"
#include "streams.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// Makes an input fit for a failure message: a line feed shows as \x0A, and text past 300 bytes is
// cut.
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
    LoadOutcome outcome;
  };
  const Fixture fixtures[]{
      {"four_bytes_s9.s19", LoadOutcome::ok},
      {"s2_crlf_s8.s19", LoadOutcome::ok},
      {"s3_header_s7.s19", LoadOutcome::ok},
      {"range_error_at_ffff.s19", LoadOutcome::rangeError},
      {"long_line_1000_plus.s19", LoadOutcome::syntaxError},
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

TEST(ReferenceLoaderTest, RandomAndMutatedInputsLoadAlike) {
  std::array<int, 3> outcomes{};
  constexpr std::uint32_t inputs = 4000;
  for (std::uint32_t seed = 0; seed < inputs; ++seed) {
    const std::string input = mutatedFile(seed);
    const Loaded reference = loadFromFile(input, referenceLoad);
    ASSERT_GE(reference.outcome, LoadOutcome::ok);
    ASSERT_LE(reference.outcome, LoadOutcome::rangeError);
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
