// Preloaded into the tool by a test (LD_PRELOAD) to make faults that no
// real input makes on demand:
// - KESTRO_FAIL_FIRST_FCLOSE: the first fclose() of the process, which
//   closes the input, closes the stream but reports a failure.
// - KESTRO_FAIL_CLOSE_OF=NAME: the close() of the descriptor that opened
//   the file NAME closes it but reports a failure, as a file system does
//   that learns only then that the data did not reach the disk.
// - KESTRO_FAIL_WRITE_OF=NAME: the second write() to the file NAME fails
//   with EIO, once; the writes before and after it go through. At exit a
//   line on standard error says so if that descriptor was never closed.
// - KESTRO_ZERO_WRITE_OF=NAME: every write() to the file NAME returns 0, no
//   byte written and no error, as a device without room may answer.
// - KESTRO_WATCH_ALLOCATION: the first malloc() after a file was created or
//   emptied for writing (an output) writes a line on standard error.
// open() and open64() are interposed apart: the build's 64-bit offsets
// would make the first name the second.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
bool failedOnce = false;
int failingDescriptor = -1;
int failingWrites = -1;
int writesSeen = 0;
bool failingWritesOpen = false;
int zeroWrites = -1;
bool watchAllocation = false;
bool outputOpened = false;
bool allocationReported = false;

template <class Function> Function real(const char *name) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool names(const char *variable, const char *path) {
  const char *name = std::getenv(variable);
  return name != nullptr && std::strcmp(path, name) == 0;
}

// Notes `fd` when it opened a file the test names or an output.
int noted(const char *path, int flags, int fd) {
  if (fd < 0) {
    return fd;
  }
  if ((flags & O_CREAT) != 0) {
    outputOpened = true;
  }
  if (names("KESTRO_FAIL_CLOSE_OF", path)) {
    failingDescriptor = fd;
  }
  if (names("KESTRO_FAIL_WRITE_OF", path)) {
    failingWrites = fd;
    writesSeen = 0;
    failingWritesOpen = true;
  }
  if (names("KESTRO_ZERO_WRITE_OF", path)) {
    zeroWrites = fd;
  }
  return fd;
}

// Before main: the watch chosen, and the real functions the interposers
// call looked up (dlsym() may allocate).
__attribute__((constructor)) void prepare() {
  watchAllocation = std::getenv("KESTRO_WATCH_ALLOCATION") != nullptr;
  static_cast<void>(::write(-1, nullptr, 0));
  static_cast<void>(::close(-1));
}

__attribute__((destructor)) void reportLeftOpen() {
  if (failingWritesOpen) {
    constexpr char message[] = "fault shim: the file whose write failed was "
                               "never closed\n";
    static_cast<void>(::write(2, message, sizeof message - 1));
  }
}

mode_t modeOf(int flags, std::va_list arguments) {
  return (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int))
                                : 0;
}
} // namespace

extern "C" int fclose(std::FILE *stream) {
  static const auto realClose = real<int (*)(std::FILE *)>("fclose");
  const int result = realClose(stream);
  if (!failedOnce && std::getenv("KESTRO_FAIL_FIRST_FCLOSE") != nullptr) {
    failedOnce = true;
    errno = EIO;
    return EOF;
  }
  return result;
}

// The C library names its parameters apart.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int open(const char *path, int flags, ...) {
  static const auto realOpen = real<int (*)(const char *, int, ...)>("open");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return noted(path, flags, realOpen(path, flags, mode));
}

// The C library names its parameters apart.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int open64(const char *path, int flags, ...) {
  static const auto realOpen = real<int (*)(const char *, int, ...)>("open64");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return noted(path, flags, realOpen(path, flags, mode));
}

// The C library names its parameters apart.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void *bytes, size_t size) {
  static const auto realWrite =
      real<ssize_t (*)(int, const void *, size_t)>("write");
  if (fd >= 0 && fd == zeroWrites && size > 0) {
    return 0;
  }
  if (fd >= 0 && fd == failingWrites && ++writesSeen == 2) {
    errno = EIO;
    return -1;
  }
  return realWrite(fd, bytes, size);
}

extern "C" int close(int fd) {
  static const auto realClose = real<int (*)(int)>("close");
  const int result = realClose(fd);
  if (fd >= 0 && fd == failingWrites) {
    failingWrites = -1;
    failingWritesOpen = false;
  }
  if (fd >= 0 && fd == zeroWrites) {
    zeroWrites = -1;
  }
  if (fd >= 0 && fd == failingDescriptor) {
    failingDescriptor = -1;
    errno = EIO;
    return -1;
  }
  return result;
}

// glibc's own allocator, which its malloc() is.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void *__libc_malloc(size_t size);

extern "C" void *malloc(size_t size) {
  if (watchAllocation && outputOpened && !allocationReported) {
    allocationReported = true;
    constexpr char message[] = "fault shim: malloc() after an output was "
                               "opened\n";
    static_cast<void>(::write(2, message, sizeof message - 1));
  }
  return __libc_malloc(size);
}
