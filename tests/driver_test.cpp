// runKestro called in-process, on every platform the unit tests run on,
// Windows included: what the command-line tests, which run on POSIX hosts,
// cannot see.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/driver.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

struct InProcessRun {
  int status = -1;
  std::string out;
};

// runKestro on `input` with -4, in `dir`.
InProcessRun runIn(const ScratchDir &dir, const std::string &input) {
  dir.write("in.s19", input);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  const char *const argv[] = {"kestro", "in.s19", "-4"};
  ::testing::internal::CaptureStdout();
  InProcessRun run;
  run.status = runKestro(3, argv);
  std::fflush(stdout);
  run.out = ::testing::internal::GetCapturedStdout();
  std::filesystem::current_path(home);
  return run;
}

// The input is read as the bytes it holds, also on Windows, where a stream
// opened in text mode turns CR LF into LF and ends at a 0x1A byte. A line
// of 998 characters and CR LF gives a piece of 999 bytes, then a lone line
// feed: a blank line, so a syntax error. The records after a 0x1A byte load.
TEST(RunKestro, ReadsItsInputAsBinary) {
  const std::string s0Of998 = "S0" + std::string(996, 'x');
  const struct {
    const char *name;
    std::string input;
    int status;
    const char *firstLine; // of rom.dat; null when none may be written
  } rows[] = {
      {"CR LF after 998 characters",
       "S1040000AB00\r\n" + s0Of998 + "\r\nS9\r\n", exitInput, nullptr},
      {"CR LF after 997 characters",
       "S1040000AB00\r\n" + s0Of998.substr(0, 997) + "\r\nS9\r\n", exitSuccess,
       "AB000000"},
      {"0x1A in an S0 record", "S0\x1A\r\nS1040000AB00\r\nS9\r\n", exitSuccess,
       "AB000000"},
      {"0x1A after a record's data",
       "S1040000AB00\x1A\r\nS1040001CD00\r\nS9\r\n", exitSuccess, "ABCD0000"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const ScratchDir dir;
    const InProcessRun run = runIn(dir, row.input);
    EXPECT_EQ(run.status, row.status);
    if (row.firstLine == nullptr) {
      EXPECT_EQ(run.out, "ERROR:syntax error in object file.\n");
      EXPECT_FALSE(dir.exists("rom.dat"));
      continue;
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("rom.dat").substr(0, 9),
              std::string(row.firstLine) + "\n");
  }
}

} // namespace
} // namespace kestro::test
