#include "output/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro {

std::FILE *openOutput(const char *name, const char *mode) {
  // No O_TRUNC: freeing the old file's blocks at open and allocating new
  // ones while writing costs more than all the rest of a typical run, and
  // the outputs of one input usually keep their sizes from run to run.
  const int fd = ::open(name, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE *file = ::fdopen(fd, mode);
  if (file == nullptr) {
    ::close(fd);
  }
  return file;
}

bool writeAndClose(std::FILE *file, const char *bytes, std::size_t size) {
  // The text is already complete in memory: unbuffered, it goes out in a
  // single write() instead of being copied through the stream buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::size_t written = std::fwrite(bytes, 1, size, file);
  bool ok = written == size && std::ferror(file) == 0;
  // Cut an older, longer file to what was written: the same bytes that an
  // emptied file would hold now, even after a failed write. Devices and
  // pipes have no length to cut.
  struct stat info {};
  const int fd = fileno(file);
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::size_t>(info.st_size) != written) {
    ok = ::ftruncate(fd, static_cast<off_t>(written)) == 0 && ok;
  }
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}

} // namespace kestro
