// The exit-status contract in hostile surroundings: a small stack, a file
// size limit, an address-space limit, standard output a pipe without a
// reader, FIFOs in place of an output, outputs that are links, the umask.
// Each run is bounded by a time limit, so a hang fails instead of stalling
// the suite.
// POSIX only: resource limits, FIFOs and pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fault_runs.hpp"
#include "tool_runner.hpp"

namespace kestro::test {
namespace {

const std::string workedExample =
    readFile(KESTRO_FIXTURES "/worked_example.s19");

// The outputs of an unhindered run of the worked example with -4.
const Outputs &cleanOutputs() {
  static const Outputs files = cleanRunOutputs(workedExample, "-4");
  return files;
}

// Outputs 0..count-1 as the clean run wrote them, the others absent.
::testing::AssertionResult outputsUpTo(const ScratchDir &dir,
                                       std::size_t count) {
  for (std::size_t i = 0; i < outputNames.size(); ++i) {
    if (i < count && dir.read(outputNames[i]) != cleanOutputs()[i]) {
      return ::testing::AssertionFailure() << outputNames[i] << " differs";
    }
    if (i >= count && dir.exists(outputNames[i])) {
      return ::testing::AssertionFailure() << outputNames[i] << " was created";
    }
  }
  return ::testing::AssertionSuccess();
}

// ulimit -s 256: the large buffers must not live on the stack.
TEST(Environment, SmallStack) {
  if (toolIsEmulated()) {
    GTEST_SKIP() << "the limit would bind the emulator, not the tool";
  }
  if (sanitized) {
    GTEST_SKIP() << "AddressSanitizer needs more stack than the limit";
  }
  const struct {
    const char *name;
    std::vector<std::string_view> args;
    int status;
    std::string_view message; // empty: only checked to contain "Usage"
    std::size_t written;
  } rows[] = {
      {"normal run", {"app.mot", "-4"}, 0, "", outputNames.size()},
      {"usage error", {"app.mot"}, 1, "", 0},
      {"bad option", {"app.mot", "-5"}, 1, "argument error bye!", 0},
      {"missing input",
       {"missing.mot", "-4"},
       2,
       "ERROR:cant open the file.\n",
       0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("app.mot", workedExample);
    RunEnvironment environment;
    environment.limits = {{RLIMIT_STACK, 256ULL * 1024}};
    environment.timeoutSeconds = hostileTimeout;
    const RunResult run = runTool(dir, row.args, environment);
    EXPECT_TRUE(exitedWith(run, row.status));
    if (row.status == 1 && row.message.empty()) {
      EXPECT_NE(run.out.find("[Command Usage]"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, row.message);
    }
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(outputsUpTo(dir, row.written));
  }
}

// ulimit -s 8, with earlier outputs in the folder (and once with code3.hex
// a folder, a failure path), and the environment padded 32 bytes more for
// each run: the stack then has 32 bytes less room each time, so the runs run
// out of it at every depth of their way. Below some room the process dies
// before the tool's code runs, or in its first steps; with more, every run
// keeps its contract. No run may die once an output has changed: the
// outputs are all as before, or as the contract has them. The stack starts
// at the same place in every run where the system lets the test fix it,
// else at random.
TEST(Environment, TinyStacks) {
  if (toolIsEmulated()) {
    GTEST_SKIP() << "the limit would bind the emulator, not the tool";
  }
  if (sanitized) {
    GTEST_SKIP() << "AddressSanitizer needs more stack than the limit";
  }
  constexpr unsigned long long stackBytes = 8ULL * 1024;
  const auto earlier = [](std::size_t i) {
    return std::string("earlier ") + outputNames[i] + "\n";
  };
  constexpr std::size_t code3 = 4;
  std::size_t succeeded = 0;
  for (const bool code3Folder : {false, true}) {
    for (std::size_t pad = 0; pad < stackBytes; pad += 32) {
      SCOPED_TRACE(testing::Message()
                   << "environment padded by " << pad << " bytes"
                   << (code3Folder ? ", code3.hex a folder" : ""));
      ScratchDir dir;
      dir.write("app.mot", workedExample);
      for (std::size_t i = 0; i < outputNames.size(); ++i) {
        if (code3Folder && i == code3) {
          std::filesystem::create_directory(dir.file(outputNames[i]));
        } else {
          dir.write(outputNames[i], earlier(i));
        }
      }
      RunEnvironment environment;
      environment.limits = {{RLIMIT_STACK, stackBytes}};
      environment.fixedLayout = true;
      environment.variables = {"PAD=" + std::string(pad, 'x')};
      environment.onlyVariables = true;
      environment.timeoutSeconds = hostileTimeout;
      const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
      ASSERT_FALSE(run.timedOut);
      ASSERT_EQ(run.err, "");
      // Killed, or not started (execvp() failed in the runner's child).
      if (run.signal != 0 || run.status == 127) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << run.signal << ", status " << run.status);
        ASSERT_EQ(run.out, "");
        for (std::size_t i = 0; i < outputNames.size(); ++i) {
          if (!(code3Folder && i == code3)) {
            ASSERT_TRUE(dir.read(outputNames[i]) == earlier(i))
                << outputNames[i] << " changed before the run died";
          }
        }
        continue;
      }
      ++succeeded;
      if (!code3Folder) {
        ASSERT_TRUE(exitedWith(run, 0));
        ASSERT_EQ(run.out, "");
        ASSERT_TRUE(outputsUpTo(dir, outputNames.size()));
        continue;
      }
      ASSERT_TRUE(exitedWith(run, 4));
      ASSERT_EQ(run.out, "ERROR:cant open code3.hex.\n");
      for (std::size_t i = 0; i < outputNames.size(); ++i) {
        if (i < code3) {
          ASSERT_TRUE(dir.read(outputNames[i]) == cleanOutputs()[i])
              << outputNames[i];
        } else if (i > code3) {
          ASSERT_TRUE(dir.read(outputNames[i]) == earlier(i)) << outputNames[i];
        }
      }
    }
  }
  // The runs reach where the tool succeeds, or the test proves nothing.
  EXPECT_GT(succeeded, 0u);
}

// ulimit -f 100: rom.dat (144 KiB) cannot be written whole; the run says so
// instead of dying by SIGXFSZ.
TEST(Environment, FileSizeLimit) {
  if (toolIsEmulated()) {
    GTEST_SKIP() << "the limit would bind the emulator, not the tool";
  }
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  RunEnvironment environment;
  environment.limits = {{RLIMIT_FSIZE, 100ULL * 1024}};
  environment.timeoutSeconds = hostileTimeout;
  const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
  EXPECT_TRUE(exitedWith(run, 4));
  EXPECT_EQ(run.out, "ERROR:file close error.\n");
  EXPECT_EQ(run.err, "");
  const std::string romDat = dir.read("rom.dat");
  EXPECT_EQ(romDat.size(), 100u * 1024);
  EXPECT_EQ(romDat, cleanOutputs()[0].substr(0, romDat.size()));
  for (std::size_t i = 1; i < outputNames.size(); ++i) {
    EXPECT_FALSE(dir.exists(outputNames[i])) << outputNames[i];
  }
}

// Standard output a pipe whose reader has gone: the message is lost, the
// status stays.
TEST(Environment, StdoutPipeWithoutReader) {
  const struct {
    const char *name;
    std::string input;
    std::string_view option;
    bool code3Folder;
    int status;
    std::size_t written;
  } rows[] = {
      {"bad option", workedExample, "-5", false, 1, 0},
      {"syntax error", "S1 bad\n", "-4", false, 2, 0},
      {"code3.hex a folder", workedExample, "-4", true, 4, 4},
      {"success", workedExample, "-4", false, 0, outputNames.size()},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("app.mot", row.input);
    if (row.code3Folder) {
      std::filesystem::create_directory(dir.file("code3.hex"));
    }
    RunEnvironment environment;
    environment.stdoutClosedPipe = true;
    environment.timeoutSeconds = hostileTimeout;
    const RunResult run = runTool(dir, {"app.mot", row.option}, environment);
    EXPECT_TRUE(exitedWith(run, row.status));
    EXPECT_EQ(run.err, "");
    if (row.code3Folder) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file("code3.hex")));
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dir.read(outputNames[i]), cleanOutputs()[i])
            << outputNames[i];
      }
    } else {
      EXPECT_TRUE(outputsUpTo(dir, row.written));
    }
  }
}

// A FIFO nobody reads in place of code2.hex: the run reports it instead of
// waiting for a reader for ever.
TEST(Environment, FifoWithoutReader) {
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  ASSERT_EQ(mkfifo(dir.file("code2.hex").c_str(), 0644), 0);
  RunEnvironment environment;
  environment.timeoutSeconds = hostileTimeout;
  const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
  EXPECT_TRUE(exitedWith(run, 4));
  EXPECT_EQ(run.out, "ERROR:cant open code2.hex.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("code2.hex")));
  for (std::size_t i = 0; i < outputNames.size(); ++i) {
    if (i < 3) {
      EXPECT_EQ(dir.read(outputNames[i]), cleanOutputs()[i]) << outputNames[i];
    } else if (i > 3) {
      EXPECT_FALSE(dir.exists(outputNames[i])) << outputNames[i];
    }
  }
}

// A FIFO with a reader takes the lane text as a file would.
TEST(Environment, FifoWithReader) {
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  const std::string fifo = dir.file("code2.hex").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Our own writer end keeps the reader from seeing the end before the tool
  // has written; a 4 KB lane fits in the pipe buffer.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int holder = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  RunEnvironment environment;
  environment.timeoutSeconds = hostileTimeout;
  const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
  close(holder);
  std::string received;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = read(reader, chunk.data(), chunk.size());
    if (got <= 0) {
      break;
    }
    received.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(reader);
  EXPECT_TRUE(exitedWith(run, 0));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(received, cleanOutputs()[3]);
  for (std::size_t i = 0; i < outputNames.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(dir.read(outputNames[i]), cleanOutputs()[i]) << outputNames[i];
    }
  }
}

// rom.dat a FIFO whose reader takes it slowly, a little at a time: more
// than a pipe buffer's worth waits for the reader. The output is opened
// without blocking (so a FIFO without a reader fails at once) and must be
// switched back to blocking, or the write stops at a full pipe.
TEST(Environment, FifoWithSlowReader) {
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  const std::string fifo = dir.file("rom.dat").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Held open until the run has ended, so the reader's end of file means
  // the run is over, whatever it did.
  const int holder = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
#if defined(F_GETPIPE_SZ)
  const int pipeSize = fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(pipeSize, 0);
  ASSERT_GT(cleanOutputs()[0].size(), static_cast<std::size_t>(pipeSize));
#endif
  std::string received;
  std::thread slowReader([reader, &received] {
    std::array<char, 512> chunk{};
    for (;;) {
      const ssize_t got = read(reader, chunk.data(), chunk.size());
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        break;
      }
      if (got > 0) {
        received.append(chunk.data(), static_cast<std::size_t>(got));
      }
      usleep(200);
    }
  });
  RunEnvironment environment;
  environment.timeoutSeconds = hostileTimeout;
  const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
  close(holder);
  slowReader.join();
  close(reader);
  EXPECT_TRUE(exitedWith(run, 0));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(received.size(), cleanOutputs()[0].size());
  EXPECT_TRUE(received == cleanOutputs()[0]);
  for (std::size_t i = 1; i < outputNames.size(); ++i) {
    EXPECT_TRUE(dir.read(outputNames[i]) == cleanOutputs()[i])
        << outputNames[i];
  }
}

// The input a FIFO whose writer has written the whole file and keeps its
// end open: the end record decides the end, so the run finishes at once,
// also when the input gets descriptor 0 (standard input closed), which is
// a descriptor like any other and read as one.
TEST(Environment, FifoInputWithItsWriterOpen) {
  const struct {
    const char *name;
    bool stdinClosed;
  } rows[] = {{"standard input /dev/null", false},
              {"standard input closed: the input on descriptor 0", true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string fifo = dir.file("app.mot").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Read and write: the open does not wait for a reader, and the tool's
    // open for reading does not wait for a writer. The worked example fits
    // the pipe's buffer.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, workedExample.data(), workedExample.size()),
              static_cast<ssize_t>(workedExample.size()));
    RunEnvironment environment;
    environment.stdinClosed = row.stdinClosed;
    environment.timeoutSeconds = hostileTimeout;
    const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
    close(writer);
    EXPECT_TRUE(exitedWith(run, 0));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(outputsUpTo(dir, outputNames.size()));
  }
}

// New outputs get mode 0666 less the umask, as fopen() gives them; an
// existing output is emptied in place and keeps its mode.
TEST(Environment, OutputModesFollowTheUmask) {
  const struct {
    mode_t umask;
    mode_t existing; // 0: no file before the run
    mode_t expected;
  } rows[] = {
      {000, 0, 0666}, {002, 0, 0664},    {022, 0, 0644},
      {077, 0, 0600}, {022, 0604, 0604},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << row.umask
                                    << ", existing 0" << row.existing);
    ScratchDir dir;
    dir.write("app.mot", workedExample);
    for (const char *output : outputNames) {
      if (row.existing != 0) {
        dir.write(output, "earlier\n");
        ASSERT_EQ(chmod(dir.file(output).c_str(), row.existing), 0);
      }
    }
    // The child inherits the umask; this process has no other threads.
    const mode_t before = umask(row.umask);
    const RunResult run = runTool(dir, {"app.mot", "-4"});
    umask(before);
    EXPECT_TRUE(exitedWith(run, 0));
    for (std::size_t i = 0; i < outputNames.size(); ++i) {
      struct stat info {};
      ASSERT_EQ(stat(dir.file(outputNames[i]).c_str(), &info), 0)
          << outputNames[i];
      EXPECT_EQ(info.st_mode & 07777, row.expected)
          << outputNames[i] << " mode 0" << std::oct << (info.st_mode & 07777);
      EXPECT_TRUE(dir.read(outputNames[i]) == cleanOutputs()[i])
          << outputNames[i];
    }
  }
}

// Outputs are written through links: a link to /dev/null swallows its
// output, a link to a file rewrites the file, a hard link shares the text.
TEST(Environment, OutputsThroughLinks) {
  ScratchDir dir;
  dir.write("app.mot", workedExample);
  dir.write("target.txt", std::string(5000, 'x'));
  dir.write("shared.txt", "stale\n");
  std::filesystem::create_symlink("/dev/null", dir.file("rom.dat"));
  std::filesystem::create_symlink("target.txt", dir.file("code0.hex"));
  std::filesystem::create_hard_link(dir.file("shared.txt"),
                                    dir.file("code1.hex"));
  const RunResult run = runTool(dir, {"app.mot", "-4"});
  EXPECT_TRUE(exitedWith(run, 0));
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("rom.dat")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("code0.hex")));
  EXPECT_EQ(dir.read("target.txt"), cleanOutputs()[1]);
  EXPECT_EQ(dir.read("shared.txt"), cleanOutputs()[2]);
  for (std::size_t i = 3; i < outputNames.size(); ++i) {
    EXPECT_EQ(dir.read(outputNames[i]), cleanOutputs()[i]) << outputNames[i];
  }
}

// A message said once an output is opened comes out of the buffer standard
// output was given at the start: the C library allocates nothing then (an
// allocation that a small stack or a tight address space might not bear
// after files changed). A lane that cannot be opened, a lane whose close
// fails, and a run that writes everything.
TEST(Environment, NoAllocationOnceAnOutputIsOpened) {
  if (const char *reason = noPreloadReason()) {
    GTEST_SKIP() << reason;
  }
  if (sanitized) {
    GTEST_SKIP() << "AddressSanitizer's runtime owns malloc()";
  }
  const struct {
    const char *name;
    const char *fault; // VARIABLE=VALUE, or null
    bool code3Folder;
    int status;
    const char *message;
  } rows[] = {
      {"code3.hex a folder", nullptr, true, 4, "ERROR:cant open code3.hex.\n"},
      {"code5.hex's close failing", "KESTRO_FAIL_CLOSE_OF=code5.hex", false, 4,
       "ERROR:file close error.\n"},
      {"every output written", nullptr, false, 0, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.write("app.mot", workedExample);
    if (row.code3Folder) {
      std::filesystem::create_directory(dir.file("code3.hex"));
    }
    RunEnvironment environment = faultEnvironment("KESTRO_WATCH_ALLOCATION=1");
    if (row.fault != nullptr) {
      environment.variables.emplace_back(row.fault);
    }
    const RunResult run =
        runProgram(dir, {KESTRO_PRELOAD_TOOL, "app.mot", "-4"}, environment);
    EXPECT_TRUE(exitedWith(run, row.status));
    EXPECT_EQ(run.out, row.message);
    EXPECT_EQ(run.err, "");
  }
}

// ulimit -v over a range. Below some limit the kernel or the C start-up
// cannot even set up the process (a signal, or the dynamic loader's status
// 127) and the tool has no say. From the first limit at which the tool's
// own code speaks (a status of its contract with empty stderr), no run may
// die by a signal, and every run keeps the contract.
TEST(Environment, AddressSpaceLimits) {
  if (toolIsEmulated()) {
    GTEST_SKIP() << "the limit would bind the emulator, not the tool";
  }
  if (sanitized) {
    GTEST_SKIP() << "AddressSanitizer reserves far more address space";
  }
  bool toolReached = false;
  int lastStatus = -1;
  for (unsigned long long kib = 256; kib <= 8192; kib += 16) {
    // Every 16 KiB up to the first run that succeeds, every 128 KiB past it.
    if (lastStatus == 0 && kib % 128 != 0) {
      continue;
    }
    ScratchDir dir;
    dir.write("app.mot", workedExample);
    RunEnvironment environment;
    environment.limits = {{RLIMIT_AS, kib * 1024}};
    environment.timeoutSeconds = hostileTimeout;
    const RunResult run = runTool(dir, {"app.mot", "-4"}, environment);
    SCOPED_TRACE(testing::Message()
                 << "ulimit -v " << kib << ": status " << run.status
                 << ", signal " << run.signal << ", out \"" << run.out
                 << "\", err \"" << run.err << "\"");
    ASSERT_FALSE(run.timedOut);
    const bool contract =
        run.err.empty() && ((run.status == 0 && run.out.empty()) ||
                            run.status == 2 || run.status == 4);
    toolReached = toolReached || contract;
    if (!toolReached) {
      continue;
    }
    ASSERT_EQ(run.signal, 0);
    ASSERT_TRUE(contract);
    if (run.status == 0) {
      ASSERT_TRUE(outputsUpTo(dir, outputNames.size()));
    } else {
      ASSERT_TRUE(run.out == "ERROR:cant open the file.\n" ||
                  run.out == "ERROR:file close error.\n" ||
                  run.out.starts_with("ERROR:cant open "));
    }
    lastStatus = run.status;
  }
  EXPECT_TRUE(toolReached);
  EXPECT_EQ(lastStatus, 0) << "8 MiB of address space should be enough";
}

} // namespace
} // namespace kestro::test
