// Faults of the input and of every output, one table: how the fault is
// injected, where it strikes, the message and status, and what the outputs
// hold afterwards. An input fault leaves every output as it was; an output
// fault leaves the outputs before it complete and none after it touched.
// Each row runs with the later outputs absent and left from an earlier run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fault_runs.hpp"
#include "output/rom_dat.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// How a row's fault is injected.
enum class Injection {
  outputFolder,   // the output is a folder: its open fails
  outputFullLink, // the output is a link to /dev/full: its writes fail
  preloaded,      // the fault shim, `variable` set to the output's name or 1
  inputFolder,    // the input is a folder
  inputMissing,   // there is no input
};

// What the output the fault strikes holds after the run.
enum class Struck {
  emptyFolder, // the folder, still empty
  fullLink,    // the link, still a link
  complete,    // every byte, as a clean run writes it
  firstPart,   // rom.dat's first part of words, whole, and nothing more
  nothing,     // the file, empty
  created,     // the file, made by its open
};

struct FaultRow {
  std::string name;
  Injection injection;
  const char *variable;              // preloaded only
  std::optional<std::size_t> output; // the output struck; none: the input
  std::string message;
  int status;
  Struck struck; // for a struck output
  const char *option = "-4";
};

void PrintTo(const FaultRow &row, std::ostream *out) { *out << row.name; }

std::string cantOpen(std::size_t output) {
  return std::string("ERROR:cant open ") + outputNames[output] + ".\n";
}

const std::string closeError = "ERROR:file close error.\n";

std::vector<FaultRow> faultRows() {
  std::vector<FaultRow> rows;
  for (std::size_t i = 0; i < outputNames.size(); ++i) {
    const std::string name = outputNames[i];
    rows.push_back({name + " a folder", Injection::outputFolder, nullptr, i,
                    cantOpen(i), 4, Struck::emptyFolder});
    rows.push_back({name + " a link to /dev/full", Injection::outputFullLink,
                    nullptr, i, closeError, 4, Struck::fullLink});
  }
  for (const char *option : {"-4", "-64"}) {
    rows.push_back({std::string("a folder as input ") + option,
                    Injection::inputFolder, nullptr, std::nullopt,
                    "ERROR:cant open the file.\n", 2, Struck::complete,
                    option});
    rows.push_back({std::string("a missing input ") + option,
                    Injection::inputMissing, nullptr, std::nullopt,
                    "ERROR:cant open the file.\n", 2, Struck::complete,
                    option});
  }
  // The input's close fails: the load is not trusted.
  rows.push_back({"the input's close failing", Injection::preloaded,
                  "KESTRO_FAIL_FIRST_FCLOSE", std::nullopt, closeError, 2,
                  Struck::complete});
  // An output's close fails after all its bytes went out.
  for (const std::size_t i : {std::size_t{0}, std::size_t{5}}) {
    rows.push_back({std::string(outputNames[i]) + "'s close failing",
                    Injection::preloaded, "KESTRO_FAIL_CLOSE_OF", i, closeError,
                    4, Struck::complete});
  }
  // rom.dat's second write fails once (later ones would succeed); a lane
  // whose writes take no byte (0, no error) fails instead of being tried
  // for ever.
  rows.push_back({"rom.dat's second write failing", Injection::preloaded,
                  "KESTRO_FAIL_WRITE_OF", 0, closeError, 4, Struck::firstPart});
  rows.push_back({std::string(outputNames[4]) + "'s writes taking nothing",
                  Injection::preloaded, "KESTRO_ZERO_WRITE_OF", 4, closeError,
                  4, Struck::nothing});
  // An output whose switch back to blocking (fcntl) fails cannot be
  // written: it is reported as not opened, and the descriptor the open
  // made is closed (the fault shim says so at exit otherwise).
  for (const std::size_t i : {std::size_t{0}, std::size_t{4}}) {
    rows.push_back({std::string(outputNames[i]) + "'s fcntl failing",
                    Injection::preloaded, "KESTRO_FAIL_FCNTL_OF", i,
                    cantOpen(i), 4, Struck::created});
  }
  // Every write taking only half its bytes: still every byte of every file.
  rows.push_back({"every write short", Injection::preloaded,
                  "KESTRO_SHORT_WRITES", std::nullopt, "", 0,
                  Struck::complete});
  return rows;
}

// Data in every lane, above the 4 KB ROM size and at the top of the image,
// and bytes every 64 cells in a pattern whose period divides no power of
// two: a part of rom.dat left out or repeated shows.
std::string faultInput() {
  std::string input = "S0030000FC\n";
  for (unsigned address = 0; address < 0x10000; address += 0x40) {
    char record[32];
    std::snprintf(record, sizeof record, "S104%04X%02X00\n", address,
                  (address >> 6) % 251);
    input += record;
  }
  input += "S10B000001020304050607085C\n"
           "S10B0FFC1112131415161718F9\n"
           "S107FFFCA1A2A3A4C7\n"
           "S9030000FC\n";
  return input;
}

constexpr char stale[] = "left by an earlier run\n";

// Names in `dir`, to show what a run created.
std::set<std::string> entries(const ScratchDir &dir) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class OutputFaults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(OutputFaults, EndsAsTheRowSays) {
  const FaultRow &row = GetParam();
  const bool preloaded = row.injection == Injection::preloaded;
  if (preloaded) {
    if (const char *reason = noPreloadReason()) {
      GTEST_SKIP() << reason;
    }
  }
  if (row.injection == Injection::outputFullLink &&
      !std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "/dev/full is missing: no device that fails on write";
  }
  const std::string input = faultInput();
  const Outputs clean = cleanRunOutputs(input, row.option);
  // The outputs the fault must leave as they were: all for an input fault,
  // those after the struck one for an output fault.
  const std::size_t firstKept =
      row.status == 0 ? outputNames.size() : (row.output ? *row.output + 1 : 0);
  for (const bool staleKept : {false, true}) {
    SCOPED_TRACE(staleKept ? "outputs left from an earlier run"
                           : "no earlier outputs");
    const ScratchDir dir;
    if (row.injection == Injection::inputFolder) {
      std::filesystem::create_directory(dir.file("in.s19"));
    } else if (row.injection != Injection::inputMissing) {
      dir.write("in.s19", input);
    }
    if (row.injection == Injection::outputFolder) {
      std::filesystem::create_directory(dir.file(outputNames[*row.output]));
    } else if (row.injection == Injection::outputFullLink) {
      std::filesystem::create_symlink("/dev/full",
                                      dir.file(outputNames[*row.output]));
    }
    if (staleKept) {
      for (std::size_t i = firstKept; i < outputNames.size(); ++i) {
        dir.write(outputNames[i], stale);
      }
    }

    // The run may make the outputs before the kept ones, and nothing else.
    std::set<std::string> mayExist = entries(dir);
    for (std::size_t i = 0; i < firstKept; ++i) {
      mayExist.insert(outputNames[i]);
    }

    RunResult run;
    if (preloaded) {
      const std::string value =
          row.output ? std::string(outputNames[*row.output]) : "1";
      // The tool linked dynamically, as a preloaded library needs.
      run =
          runProgram(dir, {KESTRO_PRELOAD_TOOL, "in.s19", row.option},
                     faultEnvironment(std::string(row.variable) + "=" + value));
    } else {
      run = runTool(dir, {"in.s19", row.option});
    }
    EXPECT_TRUE(exitedWith(run, row.status));
    EXPECT_EQ(run.out, row.message);
    EXPECT_EQ(run.err, "");

    for (const std::string &name : entries(dir)) {
      EXPECT_TRUE(mayExist.contains(name)) << name << " was created";
    }
    const std::size_t struck = row.output.value_or(firstKept);
    for (std::size_t i = 0; i < outputNames.size(); ++i) {
      const std::string name = outputNames[i];
      const std::filesystem::path path = dir.file(name);
      if (i >= firstKept) {
        if (staleKept) {
          EXPECT_EQ(dir.read(name), stale) << name << " was opened";
        } else {
          EXPECT_FALSE(dir.exists(name)) << name << " was written";
        }
      } else if (i < struck) {
        EXPECT_TRUE(dir.read(name) == clean[i]) << name << " is not complete";
      } else {
        switch (row.struck) {
        case Struck::emptyFolder:
          EXPECT_TRUE(std::filesystem::is_directory(path));
          EXPECT_TRUE(std::filesystem::is_empty(path));
          break;
        case Struck::fullLink:
          EXPECT_TRUE(std::filesystem::is_symlink(path));
          break;
        case Struck::complete:
          EXPECT_TRUE(dir.read(name) == clean[i]) << name;
          break;
        case Struck::firstPart:
          // Exactly the bytes before the failed write, none after it.
          EXPECT_TRUE(dir.read(name) ==
                      clean[i].substr(0, romDatPartWords * romDatLineBytes))
              << name;
          break;
        case Struck::nothing:
          EXPECT_EQ(dir.read(name), "") << name;
          break;
        case Struck::created:
          EXPECT_TRUE(dir.exists(name)) << name;
          break;
        }
      }
    }
  }
}

std::string rowName(const ::testing::TestParamInfo<FaultRow> &info) {
  std::string name;
  for (const char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachFault, OutputFaults,
                         ::testing::ValuesIn(faultRows()), rowName);

} // namespace
} // namespace kestro::test
