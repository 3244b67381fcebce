// Preloaded into the tool by a test (LD_PRELOAD) to make faults that no
// real input makes on demand:
// - KESTRO_FAIL_FIRST_FCLOSE: the first fclose() of the process, which
//   closes the input, closes the stream but reports a failure.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
bool failedOnce = false;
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
