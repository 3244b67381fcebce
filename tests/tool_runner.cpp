#include "tool_runner.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <atomic>
#include <random>
#else
#include <fcntl.h>
#if defined(__linux__)
#include <sys/personality.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "driver/driver.hpp"

#ifndef KESTRO_BINARY
#error "KESTRO_BINARY must name the built tool"
#endif
// The words that launch the tool before its own path, each quoted and
// followed by a comma, such as "qemu-arm","-L","/usr/arm-linux-gnueabihf",
// when the tool cannot be run directly. Empty by default.
#ifndef KESTRO_EMULATOR
#define KESTRO_EMULATOR
#endif

namespace kestro::test {

int runKestro(int argc, const char *const *argv) {
  return kestro::runKestro(argc, argv, toolInstructionSet());
}

#if defined(_WIN32)
// No mkdtemp(): a random name, taken only if create_directory() made it.
ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() /
        ("kestro-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder");
}
#else
ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kestro-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path = pattern;
}
#endif

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream stream(file(name), std::ios::binary);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(std::string_view name) const {
  return readFile(file(name));
}

bool ScratchDir::exists(std::string_view name) const {
  // A dangling symlink counts: it is a name the tool could have made.
  std::error_code ignored;
  return std::filesystem::symlink_status(file(name), ignored).type() !=
         std::filesystem::file_type::not_found;
}

std::string readFile(const std::filesystem::path &path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream),
          std::istreambuf_iterator<char>()};
}

bool toolIsEmulated() {
  const std::vector<std::string> emulator{KESTRO_EMULATOR};
  return !emulator.empty();
}

#if defined(_WIN32)
std::FILE *scratchFile() {
  // tmpfile() names its files in a way that parallel test processes under
  // wine can share; a folder of this process's own cannot collide. "D"
  // deletes the file when it is closed.
  static const ScratchDir folder;
  static std::atomic<unsigned> made{0};
  const std::filesystem::path name =
      folder.file("stream-" + std::to_string(made++));
  return _wfopen(name.c_str(), L"w+bD");
}
#else
std::FILE *scratchFile() { return std::tmpfile(); }

RunResult runProgram(const ScratchDir &dir,
                     const std::vector<std::string> &words,
                     const RunEnvironment &environment) {
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (const std::string &word : words) {
    argv.push_back(const_cast<char *>(word.c_str()));
  }
  argv.push_back(nullptr);

  // Captured in files outside the scratch folder, so the program's view of
  // its working folder is exactly what the test laid out.
  char outName[] = "/tmp/kestro-out-XXXXXX";
  char errName[] = "/tmp/kestro-err-XXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  if (outFd < 0 || errFd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  // A pipe whose read end is closed before the child starts.
  int pipeFds[2] = {-1, -1};
  if (environment.stdoutClosedPipe) {
    if (pipe(pipeFds) != 0) {
      throw std::runtime_error("pipe failed");
    }
    close(pipeFds[0]);
  }

  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path.c_str()) != 0) {
      _exit(127);
    }
    if (environment.stdinClosed) {
      close(0);
    } else {
      const int nullFd = open("/dev/null", O_RDONLY);
      dup2(nullFd, 0);
    }
    dup2(environment.stdoutClosedPipe ? pipeFds[1] : outFd, 1);
    dup2(errFd, 2);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (environment.onlyVariables) {
      clearenv();
    }
    for (const std::string &variable : environment.variables) {
      putenv(const_cast<char *>(variable.c_str()));
    }
#if defined(__linux__)
    if (environment.fixedLayout) {
      // Refused in some containers: the runs then keep a random layout.
      personality(ADDR_NO_RANDOMIZE);
    }
#endif
    for (const Limit &limit : environment.limits) {
      const auto bytes = static_cast<rlim_t>(limit.bytes);
      const rlimit value{bytes, bytes};
      if (setrlimit(limit.resource, &value) != 0) {
        _exit(126);
      }
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (environment.stdoutClosedPipe) {
    close(pipeFds[1]);
  }

  RunResult result;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(environment.timeoutSeconds);
  for (;;) {
    const pid_t done = waitpid(child, &wstatus, WNOHANG);
    if (done == child) {
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &wstatus, 0);
      result.timedOut = true;
      break;
    }
    usleep(1000);
  }
  close(outFd);
  close(errFd);

  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  result.out = readFile(outName);
  result.err = readFile(errName);
  unlink(outName);
  unlink(errName);
  return result;
}

RunResult runTool(const ScratchDir &dir,
                  const std::vector<std::string_view> &args,
                  const RunEnvironment &environment) {
  std::vector<std::string> words{KESTRO_EMULATOR KESTRO_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  RunResult result = runProgram(dir, words, environment);
  // wine under load now and then fails to start a program: status 1 and
  // not a byte of output, which the tool itself never gives (its status 1
  // always prints the banner or the option message). The tool did not run,
  // so its folder is as before: launch it again.
  for (int retry = 0;
       retry < 2 && toolIsEmulated() && !environment.stdoutClosedPipe &&
       result.status == 1 && result.out.empty() && result.err.empty();
       ++retry) {
    result = runProgram(dir, words, environment);
  }
  return result;
}

Outputs cleanRunOutputs(std::string_view input, std::string_view option) {
  ScratchDir dir;
  dir.write("in.s19", input);
  const RunResult run = runTool(dir, {"in.s19", option});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "");
  Outputs outputs;
  for (std::size_t i = 0; i < outputNames.size(); ++i) {
    outputs[i] = dir.read(outputNames[i]);
    EXPECT_FALSE(outputs[i].empty()) << outputNames[i];
  }
  return outputs;
}
#endif

} // namespace kestro::test
