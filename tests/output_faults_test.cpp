// Fault injection for every output file and for the input: the exact
// message, status 4 (2 for the input), nothing on stderr, the outputs before
// the failing one complete, none after it touched.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>

#include "tool_runner.hpp"

namespace kestro::test {
namespace {

// Data in every lane, above the 4 KB ROM size and at the top of the image.
constexpr char input[] = "S0030000FC\n"
                         "S10B000001020304050607085C\n"
                         "S10B0FFC1112131415161718F9\n"
                         "S107FFFCA1A2A3A4C7\n"
                         "S9030000FC\n";
constexpr char stale[] = "left by an earlier run\n";

enum class Fault { folder, fullDevice };

TEST(OutputFaultsTest, EachOutputFailingStopsTheRunThere) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "/dev/full is missing: no device that fails on write";
  }
  const Outputs clean = cleanRunOutputs(input, "-4");
  for (const Fault fault : {Fault::folder, Fault::fullDevice}) {
    for (std::size_t failing = 0; failing < outputNames.size(); ++failing) {
      // Later outputs absent, or left from an earlier run: either way the
      // run must not reach them.
      for (const bool staleLater : {false, true}) {
        const std::string name = outputNames[failing];
        SCOPED_TRACE(
            name +
            (fault == Fault::folder ? ": a folder" : ": a link to /dev/full") +
            (staleLater ? ", later outputs stale" : ""));
        ScratchDir dir;
        dir.write("in.s19", input);
        if (fault == Fault::folder) {
          std::filesystem::create_directory(dir.file(name));
        } else {
          std::filesystem::create_symlink("/dev/full", dir.file(name));
        }
        if (staleLater) {
          for (std::size_t later = failing + 1; later < outputNames.size();
               ++later) {
            dir.write(outputNames[later], stale);
          }
        }

        const RunResult run = runTool(dir, {"in.s19", "-4"});
        const std::string message = fault == Fault::fullDevice
                                        ? "ERROR:file close error.\n"
                                        : "ERROR:cant open " + name + ".\n";
        EXPECT_EQ(run.out, message);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 4);

        for (std::size_t before = 0; before < failing; ++before) {
          EXPECT_EQ(dir.read(outputNames[before]), clean[before])
              << outputNames[before] << " is not complete";
        }
        if (fault == Fault::folder) {
          EXPECT_TRUE(std::filesystem::is_directory(dir.file(name)));
          EXPECT_TRUE(std::filesystem::is_empty(dir.file(name)));
        } else {
          EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name)));
        }
        for (std::size_t later = failing + 1; later < outputNames.size();
             ++later) {
          if (staleLater) {
            EXPECT_EQ(dir.read(outputNames[later]), stale)
                << outputNames[later] << " was opened";
          } else {
            EXPECT_FALSE(dir.exists(outputNames[later]))
                << outputNames[later] << " was written";
          }
        }
      }
    }
  }
}

// Names in `dir`, to show that a failed run created nothing.
std::set<std::string> entries(const ScratchDir &dir) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(OutputFaultsTest, UnreadableInputWritesNothing) {
  struct Case {
    const char *name;
    bool makeFolder;
  };
  const Case cases[]{{"a folder as input", true}, {"a missing input", false}};
  for (const Case &c : cases) {
    for (const char *option : {"-4", "-64"}) {
      SCOPED_TRACE(std::string(c.name) + " " + option);
      ScratchDir dir;
      if (c.makeFolder) {
        std::filesystem::create_directory(dir.file("in.s19"));
      }
      const std::set<std::string> before = entries(dir);
      const RunResult run = runTool(dir, {"in.s19", option});
      EXPECT_EQ(run.out, "ERROR:cant open the file.\n");
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(entries(dir), before);
    }
  }
}

} // namespace
} // namespace kestro::test
