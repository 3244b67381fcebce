// Preloaded into the tool by a test (LD_PRELOAD) to make faults that no
// real input makes on demand:
// - KESTRO_FAIL_FIRST_FCLOSE: the first fclose() of the process, which
//   closes the input, closes the stream but reports a failure.
// - KESTRO_FAIL_CLOSE_OF=NAME: the close() of the descriptor that opened
//   the file NAME closes it but reports a failure, as a file system does
//   that learns only then that the data did not reach the disk.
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

namespace {
bool failedOnce = false;
int failingDescriptor = -1;

template <class Function> Function real(const char *name) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Notes `fd` when it opened the file the test names.
int noted(const char *path, int fd) {
  const char *name = std::getenv("KESTRO_FAIL_CLOSE_OF");
  if (fd >= 0 && name != nullptr && std::strcmp(path, name) == 0) {
    failingDescriptor = fd;
  }
  return fd;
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
  return noted(path, realOpen(path, flags, mode));
}

// The C library names its parameters apart.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int open64(const char *path, int flags, ...) {
  static const auto realOpen = real<int (*)(const char *, int, ...)>("open64");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return noted(path, realOpen(path, flags, mode));
}

extern "C" int close(int fd) {
  static const auto realClose = real<int (*)(int)>("close");
  const int result = realClose(fd);
  if (fd >= 0 && fd == failingDescriptor) {
    failingDescriptor = -1;
    errno = EIO;
    return -1;
  }
  return result;
}
