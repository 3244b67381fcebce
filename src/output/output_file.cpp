#include "output/output_file.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestro {

std::FILE *openOutput(const char *name) {
#if defined(_WIN32)
  return std::fopen(name, "wb");
#else
  // O_NONBLOCK only for the open itself: on a FIFO it fails with ENXIO when
  // nobody reads, where a plain fopen() would wait for a reader for ever.
  // Mode 0666 lets the umask decide, as fopen() does.
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
  if (fd < 0) {
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE *file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
  }
  return file;
#endif
}

bool writeAndClose(std::FILE *file, const char *bytes, std::size_t size) {
  // The text is already complete in memory: unbuffered, it goes out in a
  // single write() instead of being copied through the stream buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const bool written =
      std::fwrite(bytes, 1, size, file) == size && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

} // namespace kestro
