// Runs the built kestro binary in a scratch folder, for the command-line
// tests.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::test {

// The files a run writes, in the order it writes them.
inline constexpr std::array<const char *, 9> outputNames{
    "rom.dat",   "code0.hex", "code1.hex", "code2.hex", "code3.hex",
    "code4.hex", "code5.hex", "code6.hex", "code7.hex"};

// What a run with the wrong number of arguments prints.
inline constexpr std::string_view usageBanner =
    "\n"
    "====================================\n"
    "==== Generate ROM from S-Format to code0.hex code1.hex.... code7.hex\n"
    "====================================\n"
    "[Command Usage]\n"
    "    kestro [filename] -x where x[KB] ROM ex1. -4 4KB(512x8) ex2. -16 "
    "16KB(2Kx8)\n"
    "\n"
    "\n";

// A fresh folder under the system temp folder, removed with its contents.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  std::filesystem::path path;

  [[nodiscard]] std::filesystem::path file(std::string_view name) const {
    return path / name;
  }
  void write(std::string_view name, std::string_view bytes) const;
  [[nodiscard]] std::string read(std::string_view name) const;
  [[nodiscard]] bool exists(std::string_view name) const;
};

struct RunResult {
  int status = -1;       // exit status, or -1 when the process did not exit
  int signal = 0;        // the signal that ended the process, or 0
  bool timedOut = false; // killed by the runner after its time limit
  std::string out;
  std::string err;
};

// A new empty file opened for update in binary mode, gone once closed: a
// tmpfile() that parallel test processes cannot share on any platform.
std::FILE *scratchFile();

// A resource limit set in the child before exec, as `ulimit` would
// (RLIMIT_STACK, RLIMIT_FSIZE, RLIMIT_AS ...), in bytes.
struct Limit {
  int resource;
  unsigned long long bytes;
};

// The surroundings of one run. The child always starts with SIGPIPE and
// SIGXFSZ at their default action, whatever the test process does with them.
struct RunEnvironment {
  std::vector<Limit> limits;
  // Standard output a pipe whose reader is already gone; out stays empty.
  bool stdoutClosedPipe = false;
  // Variables set in the child's environment, "NAME=value".
  std::vector<std::string> variables;
  // The child's environment is `variables` alone, not this process's too.
  bool onlyVariables = false;
  // The child is killed after this long: a hang fails instead of stalling.
  int timeoutSeconds = 60;
  // Address-space layout randomization off for the child, where the system
  // lets a process turn it off: the stack's start then lies at the same
  // place in every run, so a stack limit leaves the same room each time.
  bool fixedLayout = false;
};

// True when the tool runs under an emulator (a cross build): resource limits
// and preloaded libraries then reach the emulator, not the tool, and the
// tests themselves run emulated too.
bool toolIsEmulated();

// Running programs needs POSIX processes; on Windows the command-line tests
// are built for the host and run the .exe through wine instead.
#if !defined(_WIN32)
// Runs the program `words[0]` (a full path, or a name looked up in PATH) with
// the other words as its arguments, in `dir`, without a shell; stdin is
// /dev/null.
RunResult runProgram(const ScratchDir &dir,
                     const std::vector<std::string> &words,
                     const RunEnvironment &environment = {});

// Runs the tool with `args` in `dir` and returns what it printed and its
// exit status.
RunResult runTool(const ScratchDir &dir,
                  const std::vector<std::string_view> &args,
                  const RunEnvironment &environment = {});
#endif

#if !defined(_WIN32)
using Outputs = std::array<std::string, outputNames.size()>;

// The outputs, in outputNames' order, of an unhindered run of the tool on
// `input` with `option`, which must succeed (else a test failure).
Outputs cleanRunOutputs(std::string_view input, std::string_view option);
#endif

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);

} // namespace kestro::test
