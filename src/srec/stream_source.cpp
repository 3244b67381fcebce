#include "srec/stream_source.hpp"

#include <cerrno>
#include <cstdint>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kestro {
namespace {

long readSome(void *context, char *into, std::size_t room) {
  auto *in = static_cast<std::FILE *>(context);
  const int fd = fileno(in);
  if (fd < 0) { // a stream without a descriptor, such as fmemopen()
    const std::size_t got = std::fread(into, 1, room, in);
    if (got == 0 && std::ferror(in)) {
      return -1;
    }
    return static_cast<long>(got);
  }
  for (;;) {
#if defined(_WIN32)
    // The descriptor of a stream opened "rb": no CR or 0x1A handling.
    const int got = _read(fd, into, static_cast<unsigned>(room));
#else
    const ssize_t got = ::read(fd, into, room);
#endif
    if (got >= 0) {
      return static_cast<long>(got);
    }
    if (errno != EINTR) {
      return -1;
    }
  }
}

#if !defined(_WIN32)
// The build asks for 64-bit file offsets: on a 32-bit C library, without
// them, fopen() refuses an input of 2 GiB or more and lseek() overflows.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
#endif

// The stream's offset; 0 when it has none, as a pipe.
std::uint64_t startOffset(std::FILE *in) {
  const int fd = fileno(in);
  if (fd < 0) {
    return 0;
  }
#if defined(_WIN32)
  const long long offset = _lseeki64(fd, 0, SEEK_CUR);
#else
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
#endif
  return offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
}

} // namespace

ByteSource streamSource(std::FILE *in) {
  return {readSome, in, startOffset(in)};
}

} // namespace kestro
