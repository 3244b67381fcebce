#include "output/output_file.hpp"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestro {

namespace {

// Bytes handed to one write(): within what its result type holds on every
// platform (a 32-bit ssize_t, Windows' int).
constexpr std::size_t maxWrite = std::size_t{1} << 30;

} // namespace

int openOutput(const char *name) {
#if defined(_WIN32)
  // As fopen(name, "wb") creates a file: writable, no CR LF translation.
  return ::_open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
#else
  // O_NONBLOCK only for the open itself: on a FIFO it fails with ENXIO when
  // nobody reads, where a plain open would wait for a reader for ever. Of
  // the flags F_SETFL can change, the open set only O_NONBLOCK. Mode 0666
  // lets the umask decide, as fopen() does.
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
  if (fd < 0) {
    return -1;
  }
  if (::fcntl(fd, F_SETFL, 0) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
#endif
}

bool writeAll(int fd, const char *bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t chunk = size < maxWrite ? size : maxWrite;
#if defined(_WIN32)
    const int wrote = ::_write(fd, bytes, static_cast<unsigned>(chunk));
#else
    const ssize_t wrote = ::write(fd, bytes, chunk);
#endif
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    // 0 for a non-empty write means no room (a full device on some
    // systems): retrying would spin.
    if (wrote <= 0) {
      return false;
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool closeOutput(int fd) {
#if defined(_WIN32)
  return ::_close(fd) == 0;
#else
  // No retry on EINTR: on Linux the descriptor is closed all the same, and
  // a second close() could close one another thread just opened. The
  // interrupted close still counts as a failure, as fclose() reports it.
  return ::close(fd) == 0;
#endif
}

bool writeAndClose(int fd, const char *bytes, std::size_t size) {
  const bool written = writeAll(fd, bytes, size);
  const bool closed = closeOutput(fd);
  return written && closed;
}

} // namespace kestro
