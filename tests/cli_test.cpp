// The command line as a build script sees it: arguments, messages on
// standard output, exit statuses, and which files a run leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// Runs the tool in fresh scratch folders and compares its exact output text, exit status and files
// with fixed expectations. The tests go from refused arguments (status 1) through failed loads
// (status 2) to full conversions (status 0). The worked example is read once, before the tests
// start, and shared by several of them. The size checks rest on fixed line lengths, line feeds
// included: 9 bytes for a rom.dat line, 44 for a lane's data record and 12 for its end record.
const std::string workedExample =
    readFile(KESTRO_FIXTURES "/worked_example.s19");

::testing::AssertionResult noOutputs(const ScratchDir &dir) {
  for (const std::string name : outputNames) {
    if (dir.exists(name)) {
      return ::testing::AssertionFailure() << name << " was created";
    }
  }
  return ::testing::AssertionSuccess();
}

std::string line(const std::string &text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    // The text must hold at least `index` line feeds: a failed find() gives npos, and npos + 1 is
    // 0, the start of the text again.
    start = text.find('\n', start) + 1;
  }
  return text.substr(start, text.find('\n', start) - start);
}

TEST(Cli, WrongArgumentCountShowsBanner) {
  const std::vector<std::vector<std::string_view>> argumentLists = {
      {}, {"app.mot"}, {"app.mot", "-4", "extra"}, {"app.mot", "-64", "-4"}};
  for (const auto &arguments : argumentLists) {
    ScratchDir dir;
    dir.write("app.mot", workedExample);
    const RunResult run = runTool(dir, arguments);
    SCOPED_TRACE(arguments.size());
    EXPECT_EQ(run.out, usageBanner);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(noOutputs(dir));
  }
}

// The option is judged before anything else, so a missing input is not
// reported; the status is 1, never success.
TEST(Cli, UnknownSizeOptionFails) {
  // The last row has three arguments and still expects the option's message, while "app.mot",
  // "-4", "extra" gets the banner: the count is judged after the option.
  const std::vector<std::vector<std::string_view>> argumentLists = {
      {"missing.mot", "-4K"}, {"missing.mot", "-04"},     {"missing.mot", "4"},
      {"missing.mot", "-4k"}, {"missing.mot", ""},        {"app.mot", "-128"},
      {"-4", "app.mot"},      {"app.mot", "-5", "extra"},
  };
  for (const auto &arguments : argumentLists) {
    SCOPED_TRACE(arguments[1]);
    ScratchDir dir;
    dir.write("app.mot", workedExample);
    const RunResult run = runTool(dir, arguments);
    EXPECT_EQ(run.out, "argument error bye!");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(noOutputs(dir));
  }
}

// Every load failure: one message, status 2, and the outputs of an earlier
// run untouched.
TEST(Cli, LoadFailuresLeaveOutputsAlone) {
  std::string manyGood;
  // 9500 bytes of valid records go before the bad line, so an output opened during the load would
  // already be changed when the error comes.
  for (int i = 0; i < 500; ++i) {
    manyGood += "S107000001020304EE\n";
  }
  const struct {
    const char *name;
    std::string input; // empty: no input file at all
    std::string_view message;
  } rows[] = {
      {"missing input", "", "ERROR:cant open the file.\n"},
      {"syntax error after many records", manyGood + "S1 bad\nS9\n",
       "ERROR:syntax error in object file.\n"},
      {"blank line", "S107000001020304EE\n\n",
       "ERROR:syntax error in object file.\n"},
      {"address out of range", manyGood + "S205010000AB00\n",
       "ERROR:rom address out of range.\n"},
      {"S3 address at the top of 32 bits", "S307FFFFFFFF010200\n",
       "ERROR:rom address out of range.\n"},
  };
  // Address 0x010000 is the first one past the 65536 cells (16384 words of 4). In the S3 row the
  // second byte's address would wrap to 0 in 32 bits, and the row must still count as out of
  // range.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    for (const std::string name : outputNames) {
      dir.write(name, "earlier " + name);
    }
    if (!row.input.empty()) {
      dir.write("app.mot", row.input);
    }
    const RunResult run = runTool(dir, {"app.mot", "-4"});
    EXPECT_EQ(run.out, row.message);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 2);
    for (const std::string name : outputNames) {
      EXPECT_EQ(dir.read(name), "earlier " + name);
    }
  }
}

// The arguments pass their checks, so this is a failed open with status 2, not an argument error
// with status 1.
TEST(Cli, EmptyFileNameCannotBeOpened) {
  ScratchDir dir;
  const RunResult run = runTool(dir, {"", "-8"});
  EXPECT_EQ(run.out, "ERROR:cant open the file.\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(noOutputs(dir));
}

TEST(Cli, WorkedExample) {
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  const RunResult run = runTool(dir, {"app.mot", "-4"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.status, 0);

  const std::string romDat = dir.read("rom.dat");
  ASSERT_EQ(romDat.size(), 16384u * 9);
  EXPECT_EQ(romDat.substr(0, 18), "01020304\n00000000\n");
  EXPECT_EQ(romDat.find_first_not_of("0\n", 9), std::string::npos);

  // A lane record's checksum is the two's complement of its byte sum: in lane 0, 10 + 01 = 11
  // gives ef; in an all-zero lane only the count 10 is left, giving f0.
  const char *checksums[] = {"ef", "ee", "ed", "ec", "f0", "f0", "f0", "f0"};
  const char *firstBytes[] = {"01", "02", "03", "04", "00", "00", "00", "00"};
  for (int lane = 0; lane < 8; ++lane) {
    SCOPED_TRACE(lane);
    const std::string laneText =
        dir.read("code" + std::to_string(lane) + ".hex");
    EXPECT_EQ(laneText.size(), 64u * 44 + 12);
    const std::string first = line(laneText, 0);
    EXPECT_EQ(first.substr(0, 11), std::string(":10000000") + firstBytes[lane]);
    // The colon, 8 header digits and 32 data digits come before the checksum, which puts it at 41.
    EXPECT_EQ(first.substr(41), checksums[lane]);
    EXPECT_EQ(line(laneText, 64), ":00000001ff");
    EXPECT_EQ(laneText.find('\r'), std::string::npos);
  }
}

// rom.dat covers the whole image whatever the size; the lanes follow it.
TEST(Cli, SizeOptionsChangeOnlyTheLanes) {
  const struct {
    std::string_view option;
    std::size_t records;
  } rows[] = {
      {"-4", 64}, {"-8", 128}, {"-16", 256}, {"-32", 512}, {"-64", 1024}};
  std::string firstRomDat;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.option);
    ScratchDir dir;
    // Two bytes at FFFE fill the last two cells, so the image's last word reads 0000AABB. The
    // checksum digits are 00 where the first record's sum calls for 98, and the load is still
    // expected to succeed.
    dir.write("app.mot", "S105FFFEAABB00\nS1041000CC00\n");
    const RunResult run = runTool(dir, {"app.mot", row.option});
    ASSERT_EQ(run.status, 0);
    const std::string romDat = dir.read("rom.dat");
    if (firstRomDat.empty()) {
      firstRomDat = romDat;
    }
    EXPECT_EQ(romDat, firstRomDat);
    EXPECT_EQ(romDat.substr(romDat.size() - 9), "0000AABB\n");
    for (int lane = 0; lane < 8; ++lane) {
      EXPECT_EQ(dir.read("code" + std::to_string(lane) + ".hex").size(),
                row.records * 44 + 12);
    }
  }
}

TEST(Cli, EmptyInputGivesZeroImage) {
  ScratchDir dir;
  dir.write("empty.mot", "");
  const RunResult run = runTool(dir, {"empty.mot", "-16"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  const std::string romDat = dir.read("rom.dat");
  EXPECT_EQ(romDat.size(), 16384u * 9);
  EXPECT_EQ(romDat.find_first_not_of("0\n"), std::string::npos);
  const std::string lane = dir.read("code5.hex");
  EXPECT_EQ(line(lane, 0), ":1000000000000000000000000000000000000000f0");
  // The option -16 gives 256 records of 16 bytes; the last starts at 255 * 16 = 0ff0, and 10 + 0f
  // + f0 = 10f leaves f1.
  EXPECT_EQ(line(lane, 255), ":100ff00000000000000000000000000000000000f1");
}

// Earlier outputs are replaced, not appended to.
TEST(Cli, ReplacesEarlierOutputs) {
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  for (const std::string name : outputNames) {
    // Longer than rom.dat (147456 bytes) and a lane (2828 bytes), so a file rewritten without
    // being emptied would keep its old tail and fail the size checks.
    dir.write(name, std::string(500000, 'x'));
  }
  ASSERT_EQ(runTool(dir, {"app.mot", "-4"}).status, 0);
  EXPECT_EQ(dir.read("rom.dat").size(), 16384u * 9);
  EXPECT_EQ(dir.read("code7.hex").size(), 64u * 44 + 12);
}

TEST(Cli, ShippedExampleConverts) {
  ScratchDir dir;
  const RunResult run = runTool(dir, {KESTRO_EXAMPLES "/blink.s19", "-4"});
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(line(dir.read("rom.dat"), 0x100 / 4), "3C3C0001");
}

} // namespace
} // namespace kestro::test
