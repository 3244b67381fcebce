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
// - KESTRO_SHORT_WRITES: every write() to a file the process opened for
//   writing takes only half the bytes it is given (rounded up), as a pipe
//   or a signal may cut a write short.
// - KESTRO_FAIL_FCNTL_OF=NAME: the fcntl() that sets the file status flags
//   of the descriptor that opened NAME fails with EINVAL. At exit a line on
//   standard error says so if that descriptor was never closed.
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
int failingFcntl = -1;
bool failingFcntlOpen = false;
// Descriptors opened for writing, for KESTRO_SHORT_WRITES.
constexpr int trackedDescriptors = 64;
bool openedForWriting[trackedDescriptors] = {};
bool watchAllocation = false;
bool outputOpened = false;

template <class Function> Function real(const char *name) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool names(const char *variable, const char *path) {
  const char *name = std::getenv(variable);
  return name != nullptr && std::strcmp(path, name) == 0;
}

// Notes `fd` when it opened a file the test names, an output, or one for
// writing.
int noted(const char *path, int flags, int fd) {
  if (fd < 0) {
    return fd;
  }
  if (fd < trackedDescriptors) {
    openedForWriting[fd] = (flags & O_ACCMODE) != O_RDONLY;
  }
  if (names("KESTRO_FAIL_FCNTL_OF", path)) {
    failingFcntl = fd;
    failingFcntlOpen = true;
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
  static_cast<void>(::fcntl(-1, F_GETFD));
  static_cast<void>(::fcntl64(-1, F_GETFD));
}

__attribute__((destructor)) void reportLeftOpen() {
  if (failingWritesOpen) {
    constexpr char message[] = "fault shim: the file whose write failed was "
                               "never closed\n";
    static_cast<void>(::write(2, message, sizeof message - 1));
  }
  if (failingFcntlOpen) {
    constexpr char message[] = "fault shim: the file whose fcntl() failed "
                               "was never closed\n";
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
  if (fd >= 0 && fd < trackedDescriptors && openedForWriting[fd] &&
      std::getenv("KESTRO_SHORT_WRITES") != nullptr) {
    return realWrite(fd, bytes, size - size / 2);
  }
  return realWrite(fd, bytes, size);
}

namespace {
// fcntl() and fcntl64() apart, as open() and open64(). Only F_SETFL fails;
// the argument goes on as the word it was passed in, an int or a pointer.
int fcntlOf(int (*realFcntl)(int, int, ...), int fd, int command,
            void *argument) {
  if (fd >= 0 && fd == failingFcntl && command == F_SETFL) {
    errno = EINVAL;
    return -1;
  }
  return realFcntl(fd, command, argument);
}
} // namespace

// The C library names its parameters apart.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int fcntl(int fd, int command, ...) {
  std::va_list arguments;
  va_start(arguments, command);
  static const auto realFcntl = real<int (*)(int, int, ...)>("fcntl");
  void *const argument = va_arg(arguments, void *);
  va_end(arguments);
  return fcntlOf(realFcntl, fd, command, argument);
}

// The C library names its parameters apart.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int fcntl64(int fd, int command, ...) {
  std::va_list arguments;
  va_start(arguments, command);
  static const auto realFcntl = real<int (*)(int, int, ...)>("fcntl64");
  void *const argument = va_arg(arguments, void *);
  va_end(arguments);
  return fcntlOf(realFcntl, fd, command, argument);
}

extern "C" int close(int fd) {
  static const auto realClose = real<int (*)(int)>("close");
  const int result = realClose(fd);
  if (fd >= 0 && fd < trackedDescriptors) {
    openedForWriting[fd] = false;
  }
  if (fd >= 0 && fd == failingFcntl) {
    failingFcntl = -1;
    failingFcntlOpen = false;
  }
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

// Under AddressSanitizer the tool's malloc() is the sanitizer's: handing
// out glibc's blocks there would have the sanitizer free memory it never
// gave (the watch's test does not run in such a build).
#if !defined(__SANITIZE_ADDRESS__)
// glibc's own allocator, which its malloc() is.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void *__libc_malloc(size_t size);

extern "C" void *malloc(size_t size) {
  static bool allocationReported = false;
  if (watchAllocation && outputOpened && !allocationReported) {
    allocationReported = true;
    constexpr char message[] = "fault shim: malloc() after an output was "
                               "opened\n";
    static_cast<void>(::write(2, message, sizeof message - 1));
  }
  return __libc_malloc(size);
}
#endif
