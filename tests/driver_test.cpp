// runKestro called in-process, on every platform the unit tests run on,
// Windows included: what the command-line tests, which run on POSIX hosts,
// cannot see.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "driver/driver.hpp"
#include "rom_texts.hpp"
#include "streams.hpp"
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

// rom.dat for an image holding `cells`.
std::string romDatOf(const Cells &cells) {
  RomImage rom{};
  for (const auto &[address, value] : cells) {
    rom[address] = static_cast<RomCell>(value);
  }
  return printfRomDat(rom);
}

// Two runs in one process: the second one's outputs hold its own input
// only, although the first loaded a longer file with other bytes.
TEST(RunKestro, TwoRunsInOneProcessEachGetTheirOwnImage) {
  const ScratchDir dir;
  std::string first;
  Cells firstCells;
  for (std::uint32_t address = 0; address < 0x3000; address += 16) {
    char line[64];
    std::snprintf(line, sizeof line,
                  "S113%04X0102030405060708090A0B0C0D0E0F10\n", address);
    first += line;
    for (std::uint32_t i = 0; i < 16; ++i) {
      firstCells[address + i] = i + 1;
    }
  }
  const Cells secondCells = {{0x10, 0xCD}, {0x11, 0xEF}};
  EXPECT_EQ(runIn(dir, first + "S9\n").status, exitSuccess);
  EXPECT_TRUE(dir.read("rom.dat") == romDatOf(firstCells)) << "first run";
  EXPECT_EQ(runIn(dir, "S1050010CDEF00\nS9\n").status, exitSuccess);
  EXPECT_TRUE(dir.read("rom.dat") == romDatOf(secondCells)) << "second run";
}

// Each outcome of the driver's own steps, of the loader and of the writers
// to what the run prints and the status it ends with; the success rows print
// nothing and let the run go on.
TEST(RunKestro, SaysWhatEachOutcomeMeans) {
  const struct {
    const char *name;
    Verdict verdict;
    std::string_view message;
    int status;
  } rows[] = {
      {"unknown size option", verdictOf(RunFailure::sizeOption),
       "argument error bye!", 1},
      {"wrong argument count", verdictOf(RunFailure::argumentCount),
       usageBanner, 1},
      {"input not opened", verdictOf(RunFailure::inputUnopened),
       "ERROR:cant open the file.\n", 2},
      {"input close failed", verdictOf(RunFailure::inputUnclosed),
       "ERROR:file close error.\n", 2},
      {"loaded", verdictOf(LoadOutcome::ok), "", 0},
      {"syntax error", verdictOf(LoadOutcome::syntaxError),
       "ERROR:syntax error in object file.\n", 2},
      {"address out of range", verdictOf(LoadOutcome::rangeError),
       "ERROR:rom address out of range.\n", 2},
      {"read error", verdictOf(LoadOutcome::readError),
       "ERROR:cant open the file.\n", 2},
      {"written", verdictOf(WriteOutcome{}), "", 0},
      {"rom.dat not opened", verdictOf({WriteFailure::open, "rom.dat"}),
       "ERROR:cant open rom.dat.\n", 4},
      {"code5.hex not opened", verdictOf({WriteFailure::open, "code5.hex"}),
       "ERROR:cant open code5.hex.\n", 4},
      {"rom.dat not written or closed",
       verdictOf({WriteFailure::writeOrClose, "rom.dat"}),
       "ERROR:file close error.\n", 4},
      {"code0.hex not written or closed",
       verdictOf({WriteFailure::writeOrClose, "code0.hex"}),
       "ERROR:file close error.\n", 4},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::string said = row.verdict.text;
    if (row.verdict.file != nullptr) {
      said.append(row.verdict.file).append(".\n");
    }
    EXPECT_EQ(said, row.message);
    EXPECT_EQ(static_cast<int>(row.verdict.status), row.status);
  }
}

} // namespace
} // namespace kestro::test
