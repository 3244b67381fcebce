#include "tool_runner.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#ifndef KESTRO_BINARY
#error "KESTRO_BINARY must name the built tool"
#endif

namespace kestro::test {

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kestro-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path = pattern;
}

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
    const int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    dup2(environment.stdoutClosedPipe ? pipeFds[1] : outFd, 1);
    dup2(errFd, 2);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    for (const std::string &variable : environment.variables) {
      putenv(const_cast<char *>(variable.c_str()));
    }
    for (const Limit &limit : environment.limits) {
      const rlimit value{limit.bytes, limit.bytes};
      if (setrlimit(limit.resource, &value) != 0) {
        _exit(126);
      }
    }
    execv(argv[0], argv.data());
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
  std::vector<std::string> words{KESTRO_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return runProgram(dir, words, environment);
}

} // namespace kestro::test
