#include "output/output_file.hpp"

namespace kestro {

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
