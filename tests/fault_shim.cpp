// Preloaded into the tool by a test (LD_PRELOAD) to make faults that no
// real input makes on demand:
// - KESTRO_FAIL_FIRST_FCLOSE: the first fclose() of the process, which
//   closes the input, closes the stream but reports a failure;
// - KESTRO_CUT_MAPPED_FILE: right after the tool maps a file, the file is
//   cut to its first 4096 bytes, as another process could do at any time.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
bool failedOnce = false;

void *realMap(void *addr, std::size_t length, int prot, int flags, int fd,
              off_t offset) {
#if defined(__x86_64__) || defined(__aarch64__)
  // Straight to the kernel: looking up the next mmap() could itself map.
  return reinterpret_cast<void *>( // NOLINT(performance-no-int-to-ptr)
      syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
#else
  using Map = void *(*)(void *, std::size_t, int, int, int, off_t);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  static const auto next = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "mmap"));
  return next(addr, length, prot, flags, fd, offset);
#endif
}
} // namespace

extern "C" int fclose(std::FILE *stream) {
  using Close = int (*)(std::FILE *);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  static const auto realClose =
      reinterpret_cast<Close>(dlsym(RTLD_NEXT, "fclose"));
  const int result = realClose(stream);
  if (!failedOnce && std::getenv("KESTRO_FAIL_FIRST_FCLOSE") != nullptr) {
    failedOnce = true;
    errno = EIO;
    return EOF;
  }
  return result;
}

extern "C" void *mmap(void *addr, std::size_t len, int prot, int flags, int fd,
                      off_t offset) {
  void *map = realMap(addr, len, prot, flags, fd, offset);
  if (map != MAP_FAILED && fd >= 0 &&
      std::getenv("KESTRO_CUT_MAPPED_FILE") != nullptr) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (truncate(path, 4096) != 0) {
      std::perror("fault_shim: truncate");
    }
  }
  return map;
}
